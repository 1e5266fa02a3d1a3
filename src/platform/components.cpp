/*
 * Carries out what images, labels, sliders, toggles and controls do when they are changed,
 * touched, disabled or cloned. Setters that notify store the new state first, so a handler reading
 * it back sees the new value. Pointer holds are counted per component, and the count is cleared
 * when the component is disabled, cloned or stops taking input. In a Control, pointer events
 * change that count and the pressed look then follows it, with a timed sequence keeping the look
 * up after a short tap.
 */
#include "platform/components.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/scene.h"

namespace vorlune {

namespace {
SceneObserver* ObserverOf(const Component& c) {
  return c.GetScene().Observer();
}
}  // namespace

void Image::SetColour(const Colour& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  if (SceneObserver* o = ObserverOf(*this)) o->OnColourChanged(GetElement(), colour_);
}

std::string DecimalText(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating null, so the end of the text comes from result.ptr.
  return std::string(buf, result.ptr);
}

void TextLabel::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (SceneObserver* o = ObserverOf(*this)) o->OnTextChanged(GetElement(), text_);
}

void TextLabel::SetScroll(float fraction) {
  scrolled_ = true;
  scroll_ = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
}

void TextLabel::SetColour(const Colour& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  if (SceneObserver* o = ObserverOf(*this)) o->OnColourChanged(GetElement(), colour_);
}

float Slider::Normalise(float value) const {
  float v = std::clamp(value, min_, max_);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::SetValue(float value) {
  const float v = Normalise(value);
  // Compared after clamping and rounding: asking for 12 on a slider already at its maximum of 10
  // notifies nobody.
  if (v == value_) return;
  value_ = v;
  if (onValueChanged) onValueChanged(value_);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Normalise(value);
}

void Slider::LetGo() {
  // End is false when no hold is counted, so a release after the holds were cleared does not run
  // onReleased.
  if (holds_.End() && onReleased) onReleased();
}

float Slider::FractionOf(float value) const {
  if (!(max_ > min_)) return 0.0f;
  const float v = std::clamp(value, min_, max_);
  // With a range of 100 to 400, the value 200 lies at log(2) / log(4) = 0.5, and ValueAt(0.5)
  // leads back to 200.
  if (Logarithmic()) return std::clamp(std::log(max_ / v) / std::log(max_ / min_), 0.0f, 1.0f);
  return (v - min_) / (max_ - min_);
}

float Slider::ValueAt(float fraction) const {
  const float t = std::clamp(fraction, 0.0f, 1.0f);
  if (Logarithmic()) return std::clamp(max_ * std::pow(min_ / max_, t), min_, max_);
  return min_ + t * (max_ - min_);
}

float SliderTrack::FractionAt(float along) const {
  if (end == start) return 0.0f;
  // Also right for a track that runs backwards, as the signs cancel: from 300 to 100, a pointer at
  // 250 gives -50 / -200 = 0.25.
  return std::clamp((along - start) / (end - start), 0.0f, 1.0f);
}

SliderDrag::SliderDrag(Slider& slider, const SliderTrack& track, float along) {
  const float knob = track.KnobAt(slider.Fraction());
  if (std::abs(along - knob) <= track.knobRadius) {
    grabOffset_ = along - knob;
    return;
  }
  // The grab offset is still 0 here, so the knob's centre goes to the pointer.
  MoveTo(slider, track, along);
}

void SliderDrag::MoveTo(Slider& slider, const SliderTrack& track, float along) const {
  if (!slider.Interactable()) return;
  // A knob at 100 taken at 104 has an offset of 4, so moving the pointer to 154 puts the knob at
  // 150.
  slider.SetValue(slider.ValueAt(track.FractionAt(along - grabOffset_)));
}

void Toggle::SetOn(bool on) {
  if (on == on_) return;
  on_ = on;
  // The others go off before the callback runs, so its handler finds the group already settled.
  if (on_ && group != nullptr) group->SwitchOffAllBut(*this);
  if (onValueChanged) onValueChanged(on_);
}

void Toggle::Choose() {
  on_ = true;
  if (group != nullptr) group->SwitchOffAllBut(*this);
  if (onValueChanged) onValueChanged(true);
}

void Slider::SetInteractable(bool on) {
  interactable_ = on;
  if (!on) holds_.Clear();
}

void Toggle::SetInteractable(bool on) {
  interactable_ = on;
  if (!on) holds_.Clear();
}

void Control::Press() {
  if (!interactable_ || !IsActive()) return;
  // The look first: the operation may take the control off the screen, which ends the hold.
  holds_.Begin(true);
  pressedAt_ = GetScene().Time();
  // A second tap can come while the first one's look still waits to be hidden; that older timer
  // would cut the new look short.
  StopSequence(lookTimer_);
  ShowPressedLook(true);
  if (actsOn_ == ActsOn::Press && act_) act_();
}

void Control::Slide(bool over) {
  if (!holds_.Held()) return;
  over ? holds_.Enter() : holds_.Leave();
  FollowPointer();
}

void Control::Release(bool over) {
  // Only a hold that began here ends here: a release the control never saw pressed does nothing.
  const bool held = holds_.Held();
  const bool last = EndHold(over);
  if (!interactable_ || !IsActive()) return;
  if (actsOn_ == ActsOn::Release) {
    // With two fingers down, lifting the first does nothing; the last one acts, and only if it is
    // lifted over the control.
    if (held && last && over && act_) act_();
  } else if (onRelease_) {
    onRelease_();
  }
}

void Control::Tap() {
  Press();
  // EndHold is used instead of Release so that onRelease_ does not run. It returns false while
  // another pointer still holds the control, and the operation then waits for that one.
  const bool last = EndHold(true);
  if (actsOn_ == ActsOn::Release && last && interactable_ && IsActive() && act_) act_();
}

void Control::SetInteractable(bool on) {
  interactable_ = on;
  // Without a hold, a look left over from a short tap is not touched here and goes when its timer
  // ends.
  if (on || !holds_.Held()) return;
  holds_.Clear();
  StopSequence(lookTimer_);
  ShowPressedLook(false);
}

bool Control::EndHold(bool over) {
  if (!holds_.Held()) return false;
  const bool last = holds_.End(over);
  FollowPointer();
  return last;
}

void Control::FollowPointer() {
  StopSequence(lookTimer_);
  if (holds_.Pressed()) {
    ShowPressedLook(true);
    return;
  }
  const double shown = GetScene().Time() - pressedAt_;
  if (shown >= static_cast<double>(leastPressedLook_sec)) {
    ShowPressedLook(false);
  } else {
    // A tap let go after 0.03 s with a least time of 0.1 s keeps its look for another 0.07 s.
    lookTimer_ = StartSequence(HidePressedLookAfter(static_cast<double>(leastPressedLook_sec) - shown));
  }
}

Sequence Control::HidePressedLookAfter(double seconds) {
  co_await WaitSeconds{seconds};
  if (!holds_.Pressed()) ShowPressedLook(false);
}

void Control::ShowPressedLook(bool shown) {
  if (pressedLook != nullptr) pressedLook->SetActive(shown);
}

void Control::OnDisable() {
  holds_.Clear();
  // While the scene is torn down nothing is shown any more, and nothing may be reported.
  if (GetScene().TearingDown()) return;
  StopSequence(lookTimer_);
  // Hidden without waiting for the least time, so that the control does not look pressed when it
  // is shown again.
  ShowPressedLook(false);
}

void Control::OnCloned(const CloneMap& map) {
  pressedLook = map.Map(pressedLook);
  act_.OnCloned(map);
  onRelease_.OnCloned(map);
  holds_.Clear();
  // Forgotten rather than stopped, since a handle taken over from the template would belong to the
  // template's timer.
  lookTimer_ = {};
}

std::string Control::WhyNotClonable() const {
  return act_.Clonable() && onRelease_.Clonable() ? std::string{} : "a Control's callback has no target";
}

void Slider::OnCloned(const CloneMap& map) {
  onValueChanged.OnCloned(map);
  onReleased.OnCloned(map);
  holds_.Clear();
}

std::string Slider::WhyNotClonable() const {
  return onValueChanged.Clonable() && onReleased.Clonable() ? std::string{}
                                                            : "a Slider's callback has no target";
}

void Toggle::OnCloned(const CloneMap& map) {
  onValueChanged.OnCloned(map);
  holds_.Clear();
  if (group == nullptr) return;
  if (map.Has(group)) {
    // Only the pointer changes: the copied group rebuilds its own list in ToggleGroup::OnCloned,
    // and adding the toggle here could list it twice.
    group = map.Map(group);
  } else {
    // The outside group does not know the copy yet and could not switch it off without this.
    group->Add(*this);
  }
}

std::string Toggle::WhyNotClonable() const {
  return onValueChanged.Clonable() ? std::string{} : "a Toggle's callback has no target";
}

void ToggleGroup::OnCloned(const CloneMap& map) {
  std::vector<Toggle*> copies;
  for (Toggle* t : toggles_) {
    if (map.Has(t)) copies.push_back(map.Map(t));
  }
  toggles_ = std::move(copies);
}

void AudioOutput::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const {
  if (clip) GetScene().Services().audio.Play(clip, volume);
}

}  // namespace vorlune
