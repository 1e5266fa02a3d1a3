#include "screens/decorations.h"

#include <string>

#include "platform/scene.h"

namespace vorlune {

namespace {

// One stage of the hue walk: which component moves (0 red, 1 green, 2 blue), which way, to what, and the
// stage that follows.
struct HueStage {
  int component;
  int sense;
  float target;
  int next;
};
constexpr std::array<HueStage, 6> kHueStages{{
    {2, +1, 1.0f, 1},  // red to magenta
    {0, -1, 0.0f, 2},  // magenta to blue
    {1, +1, 1.0f, 3},  // blue to cyan
    {2, -1, 0.0f, 4},  // cyan to green
    {0, +1, 1.0f, 5},  // green to yellow
    {1, -1, 0.0f, 0},  // yellow to red
}};

constexpr Colour kFallbackStart{1.0f, 0.0f, 0.0f, 1.0f};  // red: a point on the circle

// startColor[i], or red with a console line when the layout gave too few start colours.
Colour StartColour(const Component& owner, const std::vector<Colour>& startColor, std::size_t i,
                   const char* kind) {
  if (i < startColor.size()) return startColor[i];
  owner.GetScene().Services().console.Error(std::string(kind) + " on " + owner.GetElement().Name() +
                                            ": no start colour " + std::to_string(i) + ", using red");
  return kFallbackStart;
}

}  // namespace

// --- AnimateText ---

void AnimateText::FixedUpdate(float dt_sec) {
  scale_Cur += dt_sec * speed * static_cast<float>(direction);
  if (direction == -1 && scale_Cur <= scale_Min) {
    direction = 1;
  } else if (direction == 1 && scale_Cur >= scale_Max) {
    direction = -1;
    if (scale_Cur <= scale_Min) direction = 1;
  }
  GetElement().scale = scale_Cur;
}

// --- The hue walk ---

std::array<float, HueCircleWalk::kCorners>& HueCircleWalk::Channel(int component) {
  return component == 0 ? R : component == 1 ? G : B;
}

void HueCircleWalk::LoadCorner(int i, const Colour& start, int stage) {
  const auto c = static_cast<std::size_t>(i);
  R[c] = start.r;
  G[c] = start.g;
  B[c] = start.b;
  alpha[c] = 1.0f;
  colorIndex[c] = stage;
}

Colour HueCircleWalk::calculateColor(int i) {
  const auto c = static_cast<std::size_t>(i);
  for (int s = 0; s < static_cast<int>(kHueStages.size()); ++s) {
    if (colorIndex[c] != s) continue;
    const HueStage& stage = kHueStages[static_cast<std::size_t>(s)];
    float& value = Channel(stage.component)[c];
    const bool rising = stage.sense > 0;
    if (rising ? value < stage.target : value > stage.target) {
      direction[c] = stage.sense;
      value += tick_sec * speed * static_cast<float>(direction[c]);
      if (rising ? value >= stage.target : value <= stage.target) {
        value = stage.target;
        colorIndex[c] = stage.next;
      }
    }
  }
  return Colour{R[c], G[c], B[c], alpha[c]};
}

Colour HueCircleWalk::Shown(const Colour& walked) const {
  const auto lift = [this](float v) { return lowest + (1.0f - lowest) * v; };
  return Colour{lift(walked.r), lift(walked.g), lift(walked.b), walked.a};
}

// --- ColorsFlow ---

void ColorsFlow::OnEnable() {
  constexpr std::array<int, kCorners> kStartStages{5, 4, 0, 2};
  for (int i = 0; i < kCorners; ++i) {
    const auto c = static_cast<std::size_t>(i);
    LoadCorner(i, StartColour(*this, startColor, c, "ColorsFlow"), kStartStages[c]);
  }
}

void ColorsFlow::FixedUpdate(float dt_sec) {
  tick_sec = dt_sec;
  TextLabel::Gradient gradient;
  gradient.topLeft = Shown(calculateColor(0));
  gradient.topRight = Shown(calculateColor(1));
  gradient.bottomLeft = Shown(calculateColor(2));
  gradient.bottomRight = Shown(calculateColor(3));
  if (thisLabel != nullptr) thisLabel->SetGradient(gradient);
}

void ColorsFlow::OnCloned(const CloneMap& map) {
  thisLabel = map.Map(thisLabel);
}

// --- ColorsFlowImage ---

void ColorsFlowImage::OnEnable() {
  LoadCorner(0, StartColour(*this, startColor, 0, "ColorsFlowImage"), 5);
}

void ColorsFlowImage::FixedUpdate(float dt_sec) {
  tick_sec = dt_sec;
  const Colour colour = Shown(calculateColor(0));
  if (thisImage != nullptr) thisImage->SetColour(colour);
}

void ColorsFlowImage::OnCloned(const CloneMap& map) {
  thisImage = map.Map(thisImage);
}

// --- CelebrateMilestone ---

void CelebrateMilestone::Start() {
  if (acCelebrate != nullptr && asAudioSource != nullptr) asAudioSource->PlayOneShot(acCelebrate, kVolume);
}

void CelebrateMilestone::FixedUpdate(float dt_sec) {
  // Several ticks can run in one frame; a copy already on its way out grows no further.
  if (milestoneType != 1 || GetElement().PendingRemoval()) return;
  scale_Cur += dt_sec * speed * static_cast<float>(direction);
  GetElement().scale = scale_Cur;
  if (scale_Cur >= scale_Max) GetScene().Remove(GetElement());
}

void CelebrateMilestone::OnCloned(const CloneMap& map) {
  asAudioSource = map.Map(asAudioSource);
}

}  // namespace vorlune
