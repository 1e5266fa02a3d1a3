// The engine's built-in components: images, text labels, sliders, toggles, touch controls and audio outputs.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/element.h"
#include "platform/services.h"

namespace vorlune {

// A filled shape in a colour.
class Image : public ComponentOf<Image> {
 public:
  enum class Shape {
    Rectangle,
    RoundedRectangle,
    Circle,
    QuarterTopLeft,
    QuarterTopRight,
    QuarterBottomLeft,
    QuarterBottomRight,
    Triangle,  // pointing up: its apex at the top middle of the box, its base along the bottom
    Star       // four points, at the middles of the box's sides
  };

  explicit Image(Colour colour = {1, 1, 1, 1}, Shape shape = Shape::Rectangle)
      : colour_(colour), shape_(shape) {}

  const Colour& GetColour() const { return colour_; }
  void SetColour(const Colour& colour);
  Shape GetShape() const { return shape_; }
  void SetShape(Shape shape) { shape_ = shape; }

 private:
  Colour colour_;
  Shape shape_;
};

// A number as a label shows it: in decimal, a point before the fraction, the fewest digits that read back as
// the same float (138.591, 220, 11.5).
std::string DecimalText(float value);

// A line (or lines) of text in a colour, optionally with a four-corner gradient.
class TextLabel : public ComponentOf<TextLabel> {
 public:
  struct Gradient {
    Colour topLeft, topRight, bottomLeft, bottomRight;
  };

  explicit TextLabel(std::string text = {}, float fontSize = 64.0f, Colour colour = {1, 1, 1, 1})
      : text_(std::move(text)), colour_(colour), fontSize_(fontSize) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  const Colour& GetColour() const { return colour_; }
  void SetColour(const Colour& colour);
  const std::optional<Gradient>& GetGradient() const { return gradient_; }
  void SetGradient(std::optional<Gradient> gradient) { gradient_ = gradient; }
  float FontSize() const { return fontSize_; }
  // A scrolled label keeps its text inside its box: drawn from the box's top, and where the text is taller
  // than the box, from `ScrollFraction` of the part that does not fit (0 its start, 1 its end), cut off at
  // the box's edges.
  bool Scrolled() const { return scrolled_; }
  float ScrollFraction() const { return scroll_; }
  void SetScroll(float fraction);

 private:
  std::string text_;
  Colour colour_;
  std::optional<Gradient> gradient_;
  float fontSize_;
  bool scrolled_ = false;
  float scroll_ = 0.0f;
};

// How many pointers (fingers, the mouse, keys) hold an input component down, and how many of them are over
// it now. Each front end reports a pointer going down (over the component), sliding off and back on, and up;
// the counts drop to zero when the component leaves the screen or stops taking input, so a hold never
// outlives what it holds.
class HoldCount {
 public:
  void Begin(bool takesInput) {
    if (!takesInput) return;
    ++count_;
    ++over_;
  }
  // A holding pointer slides off the component, or back onto it.
  void Leave() {
    if (over_ > 0) --over_;
  }
  void Enter() {
    if (over_ < count_) ++over_;
  }
  // A holding pointer lets go, over the component or not; true when it was the last one.
  bool End(bool over = true) {
    if (count_ == 0) return false;
    if (over) Leave();
    --count_;
    over_ = std::min(over_, count_);
    return count_ == 0;
  }
  void Clear() { count_ = over_ = 0; }
  bool Held() const { return count_ > 0; }
  // Held by a pointer that is over it: drawn pressed.
  bool Pressed() const { return over_ > 0; }

 private:
  int count_ = 0;
  int over_ = 0;
};

// A value between a minimum and a maximum; the change notification comes only when the value changes.
//
// Its travel maps the value to a place along the track, 0 at the start and 1 at the end: evenly (Linear), or
// in equal steps for equal ratios with the maximum at the start (LogarithmicFromMax, for a value that is a
// period: the pitch then rises evenly along the track). A logarithmic travel needs a positive minimum and
// falls back to the even one without.
class Slider : public ComponentOf<Slider> {
 public:
  enum class Travel { Linear, LogarithmicFromMax };

  Slider(float min, float max, bool wholeNumbers)
      : min_(min), max_(max), wholeNumbers_(wholeNumbers), value_(min) {}

  float Value() const { return value_; }
  float Min() const { return min_; }
  float Max() const { return max_; }
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetValue(float value);  // clamps (and rounds), notifies when the value changed
  void SetValueWithoutNotify(float value);
  void SetInteractable(bool on);
  bool Interactable() const { return interactable_; }
  // A pointer holds the knob (drawn pressed) from Hold to LetGo; only while on screen and interactable.
  // `onReleased` runs when the last pointer that held it lets go.
  void Hold() { holds_.Begin(interactable_ && IsActive()); }
  void LetGo();
  bool Held() const { return holds_.Held(); }

  Travel GetTravel() const { return travel_; }
  void SetTravel(Travel travel) { travel_ = travel; }
  // The place of a value along the track (0 to 1, clamped), and the value at a place (not yet rounded).
  float FractionOf(float value) const;
  float ValueAt(float fraction) const;
  float Fraction() const { return FractionOf(value_); }

  Callback<float> onValueChanged;
  Callback<> onReleased;
  // Colours spread evenly along the track, drawn in place of the plain track (a hue scale); empty for none.
  std::vector<Colour> trackColours;

 protected:
  void OnDisable() override { holds_.Clear(); }
  void OnCloned(const CloneMap& map) override;
  std::string WhyNotClonable() const override;

 private:
  float Normalise(float value) const;
  bool Logarithmic() const { return travel_ == Travel::LogarithmicFromMax && min_ > 0.0f && max_ > min_; }

  float min_, max_;
  bool wholeNumbers_;
  float value_;
  bool interactable_ = true;
  Travel travel_ = Travel::Linear;
  HoldCount holds_;
};

// Where a slider's knob travels on the screen, along the slider's long axis: its centre from `start` (the
// place of fraction 0) to `end` (fraction 1; `end` may lie below `start`), `knobRadius` around it.
struct SliderTrack {
  float start = 0.0f;
  float end = 0.0f;
  float knobRadius = 0.0f;

  float KnobAt(float fraction) const { return start + fraction * (end - start); }
  // The fraction whose knob centre is at `along`, clamped to 0 to 1.
  float FractionAt(float along) const;
};

// A pointer dragging a slider. Taken on the knob, the knob keeps the place where the pointer took it, so it
// never jumps; taken elsewhere on the track, the knob comes under the pointer at once and follows from there.
class SliderDrag {
 public:
  // The pointer goes down at `along` (a coordinate on the track's axis); applies the first value.
  SliderDrag(Slider& slider, const SliderTrack& track, float along);
  void MoveTo(Slider& slider, const SliderTrack& track, float along) const;
  float GrabOffset() const { return grabOffset_; }

 private:
  float grabOffset_ = 0.0f;  // pointer minus knob centre, along the track
};

class ToggleGroup;

// An on/off switch; the change notification comes only when the state changes. In a group, switching one on
// switches the others off (without their notification).
class Toggle : public ComponentOf<Toggle> {
 public:
  explicit Toggle(bool on = false) : on_(on) {}

  bool IsOn() const { return on_; }
  void SetOn(bool on);
  // Switches on and reports it even when already on: the bound operation runs (for tools).
  void Choose();
  void SetOnWithoutNotify(bool on) { on_ = on; }
  void SetInteractable(bool on);
  bool Interactable() const { return interactable_; }
  // A pointer holds the toggle from Hold to LetGo, only while on screen and interactable; it is drawn pressed
  // while a holding pointer is over it (Slide follows one off and back on). The switch itself is the input's
  // (a tap switches it when let go over it).
  void Hold() { holds_.Begin(interactable_ && IsActive()); }
  void Slide(bool over) { over ? holds_.Enter() : holds_.Leave(); }
  void LetGo(bool over = true) { holds_.End(over); }
  bool Held() const { return holds_.Pressed(); }

  Callback<bool> onValueChanged;
  ToggleGroup* group = nullptr;
  // The operation the toggle is bound to, and its argument (the runner's `call` finds toggles by them).
  std::string operation;
  std::string argument;

 protected:
  void OnDisable() override { holds_.Clear(); }
  // The copy of a toggle in a group of the template joins the copy's group; in a group outside, that group.
  void OnCloned(const CloneMap& map) override;
  std::string WhyNotClonable() const override;

 private:
  bool on_;
  bool interactable_ = true;
  HoldCount holds_;
};

// Keeps at most one of its toggles on.
class ToggleGroup : public ComponentOf<ToggleGroup> {
 public:
  const std::vector<Toggle*>& Toggles() const { return toggles_; }
  void Add(Toggle& toggle) {
    toggles_.push_back(&toggle);
    toggle.group = this;
  }
  void SwitchOffAllBut(const Toggle& chosen) {
    for (Toggle* t : toggles_) {
      if (t != &chosen) t->SetOnWithoutNotify(false);
    }
  }

 protected:
  // A copied group holds the copies of the template's toggles only; those outside stay with the original.
  void OnCloned(const CloneMap& map) override;

 private:
  std::vector<Toggle*> toggles_;
};

// A touch area bound to an operation of the game. `operation` names it (the runner's `call` finds controls by
// it), `argument` tells controls bound to the same operation apart.
//
// A control acts when it is let go over (ActsOn::Release): a press that slides off before it is let go does
// nothing, and one that slides back on acts after all. The game buttons and the centre control, whose
// timing is the game's, act as they are pressed (ActsOn::Press); `onRelease` runs when such a one is let go
// (wherever the pointer is).
//
// From a press to its release the control is held, and its pressed look (an element of its own, hidden
// otherwise) shows while a holding pointer is over it: in the same frame as the press, so every touch answers
// at once, and it goes and comes back as the pointer slides off and on. A hold ends with the last release,
// when the control leaves the screen and when it stops being interactable. A tap shorter than
// `leastPressedLook_sec` still shows the look that long, so that a press and release within one frame is
// seen too.
class Control : public ComponentOf<Control> {
 public:
  enum class ActsOn { Release, Press };

  Control(std::string operation, Callback<> act, Callback<> onRelease = {}, std::string argument = {},
          ActsOn actsOn = ActsOn::Release)
      : operation_(std::move(operation)),
        argument_(std::move(argument)),
        act_(std::move(act)),
        onRelease_(std::move(onRelease)),
        actsOn_(actsOn) {}

  const std::string& Operation() const { return operation_; }
  const std::string& Argument() const { return argument_; }
  ActsOn WhenItActs() const { return actsOn_; }
  // A pointer goes down, slides off and back on (Slide), and up, over the control or not. Nothing happens
  // unless the control is active in the tree and interactable.
  void Press();
  void Slide(bool over);
  void Release(bool over = true);
  // A tap whose release the game is not told about: pressed and let go over the control at once, the hold
  // ending with it (for tools such as the headless runner, whose scripts tell a release of their own).
  void Tap();
  // The bound operation itself, whether or not the control is on screen (for tools such as the headless
  // runner).
  void Invoke() const {
    if (act_) act_();
  }
  void SetInteractable(bool on);
  bool Interactable() const { return interactable_; }
  bool Held() const { return holds_.Held(); }
  // Held by a pointer that is over it: its pressed look shows.
  bool Pressed() const { return holds_.Pressed(); }

  // Shown while the control is pressed (wired by the layout; may be none).
  Element* pressedLook = nullptr;
  float leastPressedLook_sec = 0.1f;
  // A control over others that lets them take a pointer first: it takes one only where none lies under it.
  bool yieldsToControlsBelow = false;

 protected:
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;
  std::string WhyNotClonable() const override;

 private:
  // Ends one pointer's hold; true when it was the last.
  bool EndHold(bool over);
  // Shows the pressed look while pressed; hides it otherwise, once it has shown for its least time.
  void FollowPointer();
  void ShowPressedLook(bool shown);
  Sequence HidePressedLookAfter(double seconds);

  std::string operation_;
  std::string argument_;
  Callback<> act_;
  Callback<> onRelease_;
  ActsOn actsOn_;
  bool interactable_ = true;
  HoldCount holds_;
  double pressedAt_ = 0.0;  // game time of the latest press
  SequenceHandle lookTimer_;
};

// A look of the element it lies on, made from its parent's image colour: its image shows Look of that colour,
// from the moment it shows and, while shown, in step with every change of that colour.
template <Colour (*Look)(const Colour&)>
class ParentColourLook : public ComponentOf<ParentColourLook<Look>> {
 protected:
  void OnEnable() override { Follow(); }
  void FixedUpdate(float /*dt_sec*/) override { Follow(); }

 private:
  void Follow() {
    const Element* parent = this->GetElement().Parent();
    const Image* source = parent != nullptr ? parent->Get<Image>() : nullptr;
    Image* look = this->GetElement().template Get<Image>();
    if (source == nullptr || look == nullptr || source->GetColour() == followed_) return;
    followed_ = source->GetColour();
    look->SetColour(Look(followed_));
  }
  Colour followed_{-1.0f, -1.0f, -1.0f, -1.0f};  // the parent's colour that the look was last made from
};

// The lit look (LitColour): the pressed looks of controls and the game buttons' flashes are made of it.
using LitLook = ParentColourLook<&LitColour>;
// The symbol on a face (MarkColour), on the face's plain look and on its lit looks alike.
using MarkLook = ParentColourLook<&MarkColour>;

// Plays one-shot clips through the platform's audio device.
class AudioOutput : public ComponentOf<AudioOutput> {
 public:
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const;
};

}  // namespace vorlune
