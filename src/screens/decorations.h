// Decorations that move on the fixed tick: a pulsing scale, colour walks around the hue circle for a label's
// four-corner gradient or an image, and the milestone badge that plays its sound, grows and removes itself.
//
// Every tick's work runs on fixed-size arrays made when the component is created: nothing is allocated per
// tick.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"
#include "platform/services.h"

namespace vorlune {

// Pulses its element's scale between scale_Min and scale_Max at `speed` scale units per second, starting at 1
// and growing. The value that crosses a bound is shown as it is; the turn comes on the next tick. Its state
// carries over when the element is hidden and shown again.
class AnimateText : public ComponentOf<AnimateText> {
 public:
  float scale_Min = 0.5f;
  float scale_Max = 2.5f;
  float speed = 0.0f;

  float CurrentScale() const { return scale_Cur; }
  int Direction() const { return direction; }

 protected:
  void FixedUpdate(float dt_sec) override;

 private:
  float scale_Cur = 1.0f;
  int direction = 1;
};

// The walk of up to four colours along the edges of the hue circle, one component at a time in six stages:
// blue up, red down, green up, blue down, red up, green down. ColorsFlow and ColorsFlowImage share it.
class HueCircleWalk {
 public:
  static constexpr int kCorners = 4;

  float speed = 1.0f;  // colour-component units per second
  // The least value of a colour component as shown: a colour of the walk is shown as
  // lowest + (1 - lowest) * component, a lighter walk that keeps its contrast with a dark background at every
  // point (0 shows the hue circle itself).
  float lowest = 0.0f;
  std::array<float, kCorners> alpha{};    // set to 1 at every activation
  std::array<int, kCorners> direction{};  // sense of each corner's last step, +1 or -1

  // Advances corner i by one tick (a completed stage hands on to the next within the same call, except that
  // the wrap from stage 5 to 0 waits for the next call) and returns its colour.
  Colour calculateColor(int i);

  int Stage(int i) const { return colorIndex[static_cast<std::size_t>(i)]; }
  // A colour of the walk as it is shown (see `lowest`); alpha stays.
  Colour Shown(const Colour& walked) const;

 protected:
  // Loads corner i from a start colour (its alpha ignored) at the given stage.
  void LoadCorner(int i, const Colour& start, int stage);
  float tick_sec = 0.02f;  // the length of the tick being run

 private:
  std::array<float, kCorners>& Channel(int component);

  std::array<float, kCorners> R{}, G{}, B{};
  std::array<int, kCorners> colorIndex{};
};

// Walks the four corner colours of a label's gradient, each corner at its own phase (stages 5, 4, 0 and 2),
// restarting from the start colours at every activation. Corners: 0 top left, 1 top right, 2 bottom left,
// 3 bottom right.
class ColorsFlow : public ComponentOf<ColorsFlow>, public HueCircleWalk {
 public:
  TextLabel* thisLabel = nullptr;
  std::vector<Colour> startColor;  // four entries

 protected:
  void OnEnable() override;
  void FixedUpdate(float dt_sec) override;
  void OnCloned(const CloneMap& map) override;
};

// Walks one image's colour around the same circle, from startColor[0] at stage 5.
class ColorsFlowImage : public ComponentOf<ColorsFlowImage>, public HueCircleWalk {
 public:
  Image* thisImage = nullptr;
  std::vector<Colour> startColor;  // one entry

 protected:
  void OnEnable() override;
  void FixedUpdate(float dt_sec) override;
  void OnCloned(const CloneMap& map) override;
};

// On a milestone badge's copy: plays the celebration once when the copy starts; with milestoneType 1 it grows
// from scale 1 at `speed` per second and removes the copy on the tick its scale reaches scale_Max. Other
// types stay as they are.
class CelebrateMilestone : public ComponentOf<CelebrateMilestone> {
 public:
  static constexpr float kVolume = 0.95f;

  int milestoneType = 0;
  float scale_Min = 0.5f;  // not used by the growth
  float scale_Max = 2.5f;
  float speed = 0.0f;
  std::shared_ptr<const AudioClip> acCelebrate;
  AudioOutput* asAudioSource = nullptr;

  float CurrentScale() const { return scale_Cur; }

 protected:
  void Start() override;
  void FixedUpdate(float dt_sec) override;
  void OnCloned(const CloneMap& map) override;

 private:
  float scale_Cur = 1.0f;
  int direction = 1;
};

}  // namespace vorlune
