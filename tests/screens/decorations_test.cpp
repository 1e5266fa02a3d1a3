// The decorations on their own, in a small scene driven one fixed tick (0.02 s) per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/decorations.h"

namespace vorlune {
namespace {

// Drives the pulse, the colour walks and the milestone badge one fixed tick at a time, so that
// each expected value can be worked out by hand. A test adds its elements and sets their fields,
// calls Load, then steps with Ticks and reads the elements, components or trace. Speeds are per
// second: a speed of 5 moves a value by 0.1 in a tick of 0.02 s.
constexpr double kTick = Scene::kFixedTick;

class Decorations : public ::testing::Test {
 protected:
  Decorations() : scene(hp.Services(), 1), observer(hp.trace) { hp.Attach(scene); }

  // Call it after the elements are built; the observer is set first, so it is in place while the
  // scene loads.
  void Load() {
    scene.SetObserver(&observer);
    scene.Load();
  }
  // One frame of one tick; a component's first frame also starts it.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      scene.Step(kTick);
  }

  // Declaration order matters: the scene takes the platform's services and the observer its trace,
  // so the platform must be built first and destroyed last.
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
};

// A tolerance of 0 demands equal channels, alpha included. The checks are not fatal, so one call
// reports every channel that differs.
void ExpectColour(const Colour& actual, const Colour& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

// --- AnimateText ---

TEST_F(Decorations, APulseWithSpeedZeroStaysAtOne) {
  Element& e = scene.AddRoot("txt");
  auto& pulse = e.Add<AnimateText>();
  Load();
  Ticks(200);
  EXPECT_EQ(pulse.CurrentScale(), 1.0f);
  EXPECT_EQ(e.scale, 1.0f);
}

TEST_F(Decorations, APulseShowsTheValueThatCrossesABoundAndTurnsOnTheNextTick) {
  Element& e = scene.AddRoot("txt");
  auto& pulse = e.Add<AnimateText>();  // bounds 0.5 and 2.5
  pulse.speed = 2.5f;                  // 0.05 per tick
  Load();
  Ticks(1);
  ASSERT_NEAR(e.scale, 1.05f, 1e-5f);
  // The first step of 0.05 offsets the walk so that no later step lands on a bound, where float
  // rounding would decide the turn: 1.05 plus 14 steps of 0.1 is 2.45, and the next is 2.55.
  pulse.speed = 5.0f;  // 0.1 per tick from here on
  Ticks(14);
  ASSERT_NEAR(e.scale, 2.45f, 1e-4f);
  EXPECT_EQ(pulse.Direction(), 1);
  Ticks(1);
  EXPECT_NEAR(e.scale, 2.55f, 1e-4f);  // shown past the bound
  EXPECT_EQ(pulse.Direction(), -1);
  Ticks(1);
  EXPECT_NEAR(e.scale, 2.45f, 1e-4f);  // the next step shrinks
  // Nineteen steps down from 2.45 give 0.55, still inside the lower bound of 0.5; the twentieth
  // crosses it.
  Ticks(19);
  EXPECT_NEAR(e.scale, 0.55f, 1e-4f);
  Ticks(1);
  EXPECT_NEAR(e.scale, 0.45f, 1e-4f);
  EXPECT_EQ(pulse.Direction(), 1);
  Ticks(1);
  EXPECT_NEAR(e.scale, 0.55f, 1e-4f);
}

TEST_F(Decorations, APulseKeepsItsPhaseWhenHiddenAndShownAgain) {
  Element& e = scene.AddRoot("txt");
  auto& pulse = e.Add<AnimateText>();
  pulse.speed = 5.0f;
  Load();
  Ticks(3);
  const float before = e.scale;
  e.SetActive(false);
  Ticks(5);
  e.SetActive(true);
  // Read before the next tick: three ticks brought the scale to about 1.3, and the five hidden
  // ones must neither add 0.5 nor reset it to 1.
  EXPECT_FLOAT_EQ(pulse.CurrentScale(), before);
  Ticks(1);
  EXPECT_NEAR(e.scale, before + 0.1f, 1e-5f);
}

// --- The colour walks ---

// A label with a ColorsFlow over it; corner 2 (bottom left) starts in stage 0.
struct FlowScene {
  // Wires the label and the start colours by hand. This has to happen before Load, because
  // activation starts the walk from those colours.
  explicit FlowScene(Scene& scene, std::vector<Colour> start) {
    Element& e = scene.AddRoot("txtTitle");
    label = &e.Add<TextLabel>("Vorlune");
    flow = &e.Add<ColorsFlow>();
    flow->thisLabel = label;
    flow->startColor = std::move(start);
  }
  // Both pointers are borrowed from the element in the scene, so they must not be used once that
  // element is gone.
  TextLabel* label;
  ColorsFlow* flow;
};

constexpr Colour kRed{1, 0, 0, 1}, kMagenta{1, 0, 1, 1}, kBlue{0, 0, 1, 1}, kCyan{0, 1, 1, 1},
    kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 1};

TEST_F(Decorations, ACornerFromRedWalksTheHueCircleInSixSeconds) {
  FlowScene s(scene, {kRed, kRed, kRed, kRed});
  Load();
  EXPECT_EQ(s.flow->Stage(0), 5);
  EXPECT_EQ(s.flow->Stage(1), 4);
  EXPECT_EQ(s.flow->Stage(2), 0);
  EXPECT_EQ(s.flow->Stage(3), 2);
  struct Point {
    Colour colour;
    int stageAfter;
  };
  // Each stage moves one channel by 0.02 per tick, so it takes 50 ticks. From red, stage 0 raises
  // blue, 1 lowers red, 2 raises green, 3 lowers blue, 4 raises red and 5 lowers green.
  const Point passes[] = {{kMagenta, 1}, {kBlue, 2}, {kCyan, 3}, {kGreen, 4}, {kYellow, 5}, {kRed, 0}};
  for (int second = 1; second <= 6; ++second) {
    // A second of ticks, and one more: the float steps may land just short of the target.
    Ticks(second == 1 ? 51 : 50);
    const Point& p = passes[second - 1];
    // The extra tick can carry the corner one step of 0.02 into the next stage, which the
    // tolerance of 0.03 covers.
    ExpectColour(s.label->GetGradient()->bottomLeft, p.colour, 0.03f,
                 "after " + std::to_string(second) + " s");
    EXPECT_EQ(s.flow->Stage(2), p.stageAfter) << second << " s";
  }
}

TEST_F(Decorations, ACompletedStageHandsOnToTheNextInTheSameCall) {
  // Corner 2 has blue at 0.999, less than one step of 0.02 from its target, so the very first tick
  // completes stage 0.
  FlowScene s(scene, {kYellow, kGreen, Colour{1, 0, 0.999f, 1}, kBlue});
  Load();
  Ticks(1);
  const Colour c = s.label->GetGradient()->bottomLeft;
  EXPECT_EQ(c.b, 1.0f);            // set to the target exactly
  EXPECT_NEAR(c.r, 0.98f, 1e-6f);  // and one falling step of stage 1
  EXPECT_EQ(s.flow->Stage(2), 1);
  EXPECT_EQ(s.flow->direction[2], -1);
}

TEST_F(Decorations, AStartColourAlreadyAtItsStagesTargetNeverChanges) {
  // Corner 2 in stage 0 with blue at 1: magenta stays magenta. Corner 3 in stage 2 with green at 1 likewise.
  FlowScene s(scene, {kYellow, kGreen, kMagenta, kCyan});
  Element& e = scene.AddRoot("disc");
  Image& image = e.Add<Image>();
  auto& flowImage = e.Add<ColorsFlowImage>();  // stage 5 with green already at 0
  flowImage.thisImage = &image;
  flowImage.startColor = {kRed};
  Load();
  Ticks(300);
  ExpectColour(s.label->GetGradient()->bottomLeft, kMagenta, 0.0f, "corner 2");
  ExpectColour(s.label->GetGradient()->bottomRight, kCyan, 0.0f, "corner 3");
  EXPECT_EQ(s.flow->Stage(2), 0);
  ExpectColour(image.GetColour(), kRed, 0.0f, "image");
  EXPECT_EQ(flowImage.Stage(0), 5);
}

TEST_F(Decorations, EveryActivationRestartsTheWalkOpaqueFromTheStartColours) {
  Element& e = scene.AddRoot("disc");
  Image& image = e.Add<Image>();
  auto& flowImage = e.Add<ColorsFlowImage>();
  flowImage.thisImage = &image;
  flowImage.startColor = {Colour{1, 1, 0, 0.2f}};  // yellow; its alpha is not used
  Load();
  // Stage 5 lowers green by 0.02 per tick: 25 ticks take it from 1 to 0.5.
  Ticks(25);
  ExpectColour(image.GetColour(), Colour{1, 0.5f, 0, 1}, 1e-4f, "half way to red");
  e.SetActive(false);
  e.SetActive(true);
  Ticks(1);
  // One step from the start gives 0.98; a walk that had gone on from where it was hidden would
  // show 0.48.
  ExpectColour(image.GetColour(), Colour{1, 0.98f, 0, 1}, 1e-5f, "restarted");
}

TEST_F(Decorations, TooFewStartColoursAreLoggedAndStartRed) {
  FlowScene s(scene, {kBlue});
  Load();
  Ticks(1);
  // One colour is given for four corners, so there is one error for each of the three left out.
  EXPECT_EQ(hp.trace.Matching("console error").size(), 3u);
  // Corner 0 starts in stage 5, which lowers green. Blue has none, so the corner stays exactly as
  // given, while corner 2 has already taken one step from red.
  ExpectColour(s.label->GetGradient()->topLeft, kBlue, 0.0f, "corner 0 as given");
  ExpectColour(s.label->GetGradient()->bottomLeft, Colour{1, 0, 0.02f, 1}, 1e-6f, "corner 2 from red");
}

// --- The milestone badge ---

class Badge : public Decorations {
 protected:
  // A badge template with its own audio output, and the parent its copies go under.
  CelebrateMilestone& Template(int type, float scaleMax) {
    Element& badge = scene.AddRoot("CelebrateBadge_10");
    auto& c = badge.Add<CelebrateMilestone>();
    c.milestoneType = type;
    c.speed = 25.0f;  // 0.5 per tick, exactly
    c.scale_Max = scaleMax;
    AudioClip clip;
    clip.name = "acCelebrate";
    clip.samples.assign(100, 0.0f);
    c.acCelebrate = scene.AddClip(std::move(clip));
    c.asAudioSource = &badge.Add<AudioOutput>();
    // Made inactive before Load, so that only the copies, which Copy activates, play and grow.
    badge.SetActive(false);
    return c;
  }
  // Needs both the template and a root named "spawn" in the scene, because it finds them by name.
  Element& Copy() {
    Element* copy = scene.Clone(*scene.FindByName("CelebrateBadge_10"), *scene.FindByName("spawn"));
    copy->SetActive(true);
    return *copy;
  }
  bool CopyExists() const { return scene.FindByName("CelebrateBadge_10#1") != nullptr; }
};

TEST(BadgeGrowth, GrowsFromOneAndIsRemovedOnTheTickItsScaleReachesTheMaximum) {
  struct Case {
    float scaleMax;
    int ticksToRemoval;
  };
  // From 1 the scale goes 1.5, 2, 2.5. A maximum of 2 is met exactly on tick 2, 2.2 is first
  // passed on tick 3, and 2.5 is met on tick 3, so equality already removes the badge. Steps of
  // 0.5 are exact in float.
  for (const Case c : {Case{2.0f, 2}, Case{2.2f, 3}, Case{2.5f, 3}}) {
    SCOPED_TRACE(c.scaleMax);
    // A fresh platform and scene for each case, so the copy is "#1" every time.
    HeadlessPlatform platform;
    Scene own(platform.Services(), 1);
    platform.Attach(own);
    own.AddRoot("spawn");
    Element& badge = own.AddRoot("CelebrateBadge_10");
    auto& t = badge.Add<CelebrateMilestone>();
    t.milestoneType = 1;
    t.speed = 25.0f;
    t.scale_Max = c.scaleMax;
    badge.SetActive(false);
    own.Load();
    Element& copy = *own.Clone(badge, *own.FindByName("spawn"));
    copy.SetActive(true);
    EXPECT_EQ(copy.scale, 1.0f);
    for (int tick = 1; tick < c.ticksToRemoval; ++tick) {
      own.Step(kTick);
      // Checked before the scale is read, because the reference to the copy is good only while the
      // copy exists.
      ASSERT_NE(own.FindByName("CelebrateBadge_10#1"), nullptr) << "tick " << tick;
      EXPECT_EQ(copy.scale, 1.0f + 0.5f * static_cast<float>(tick));
    }
    own.Step(kTick);
    EXPECT_EQ(own.FindByName("CelebrateBadge_10#1"), nullptr);
    EXPECT_EQ(badge.scale, 1.0f);  // the template never moves
  }
}

TEST_F(Badge, PlaysItsSoundOnceWhenTheCopyStarts) {
  scene.AddRoot("spawn");
  // Twenty ticks grow the copy to no more than 11, so it lives through the whole test and has
  // every chance to play twice.
  Template(1, 100.0f);
  Load();
  Ticks(5);
  EXPECT_TRUE(hp.trace.Matching("clip").empty());  // the inactive template plays nothing
  Copy();
  Ticks(20);
  EXPECT_EQ(hp.trace.Matching("clip acCelebrate 0.95").size(), 1u);
}

TEST_F(Badge, AnotherTypePlaysItsSoundButNeitherMovesNorGoes) {
  scene.AddRoot("spawn");
  // A growing badge would reach 1.5 on its first tick, so outlasting 50 ticks shows that the type
  // decides.
  Template(2, 1.5f);
  Load();
  Element& copy = Copy();
  Ticks(50);
  EXPECT_TRUE(CopyExists());
  EXPECT_EQ(copy.scale, 1.0f);
  EXPECT_EQ(hp.trace.Matching("clip acCelebrate 0.95").size(), 1u);
}

}  // namespace
}  // namespace vorlune
