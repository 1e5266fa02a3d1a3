// The countdown before a game.
#include <gtest/gtest.h>

#include <string>

#include "game/start_message.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

// Puts a StartMessage and the label it drives on one element of a bare scene, so the scale read
// through the label's element is the one the countdown grows. Time moves only when a test steps
// the scene.
class Countdown : public ::testing::Test {
 protected:
  Countdown() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    Element& e = scene.AddRoot("startMessage");
    message = &e.Add<StartMessage>();
    label = &e.Add<TextLabel>("", 100.0f, Colour{0.2f, 0.4f, 0.6f, 1.0f});
    message->tMessage = label;
    message->messages = {"3", "2", "1"};
    // Growing from 0.5 to 2.5 at this speed adds 0.08 per tick of 0.02 s, so the three messages
    // take 75 to 78 ticks together.
    message->speed = 4.0f;
    scene.Load();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      scene.Step(Scene::kFixedTick);
  }
  std::size_t Signals() const { return hp.trace.Matching("event StartGameSignal").size(); }

  // Declared before the scene and the observer, which are built from its services and trace;
  // members are constructed in this order and destroyed in reverse.
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  StartMessage* message;
  TextLabel* label;
};

// Ticks until the label's text changes.
int TicksUntilTextChanges(Scene& scene, const TextLabel& label) {
  const std::string before = label.GetText();
  int n = 0;
  // The cap ends the wait when the text never changes; the returned 1000 then fails the caller's
  // comparison instead of hanging the run.
  while (label.GetText() == before && n < 1000) {
    scene.Step(Scene::kFixedTick);
    ++n;
  }
  return n;
}

TEST_F(Countdown, ShowsEachMessageForItsGrowthTimeThenSignalsOnce) {
  EXPECT_TRUE(message->AnimationEnded());
  EXPECT_EQ(label->GetElement().scale, 0.5f);
  message->Reset_Restart();
  EXPECT_EQ(label->GetText(), "3");
  // 0.5 to 2.5 at 4 per second: half a second, rounded up to whole ticks (float sums may need one more).
  const int perMessage = TicksUntilTextChanges(scene, *label);
  EXPECT_TRUE(perMessage == 25 || perMessage == 26) << perMessage;
  EXPECT_EQ(label->GetText(), "2");
  EXPECT_EQ(label->GetElement().scale, 0.5f);
  EXPECT_EQ(TicksUntilTextChanges(scene, *label), perMessage);
  EXPECT_EQ(label->GetText(), "1");
  EXPECT_EQ(Signals(), 0u);
  EXPECT_EQ(TicksUntilTextChanges(scene, *label), perMessage);
  EXPECT_EQ(label->GetText(), "");
  EXPECT_EQ(Signals(), 1u);
  EXPECT_TRUE(message->AnimationEnded());
  Ticks(100);
  EXPECT_EQ(Signals(), 1u);
  // Without fading the alpha stays 1 throughout.
  EXPECT_EQ(label->GetColour().a, 1.0f);
}

TEST_F(Countdown, ASingleMessageSignalsOnTheTickItReachesTheEndScale) {
  message->messages = {"Go"};
  message->Reset_Restart();
  const int ticks = TicksUntilTextChanges(scene, *label);
  EXPECT_TRUE(ticks == 25 || ticks == 26) << ticks;
  EXPECT_EQ(Signals(), 1u);  // on the very tick the label empties
  EXPECT_EQ(label->GetText(), "");
}

TEST_F(Countdown, FadesFromTheFirstTickWhenAlphaIsOn) {
  message->useAlpha = true;
  message->Reset_Restart();
  Ticks(1);
  // After one tick the scale is 0.58, so the alpha is 1 - 0.58 / 2.5 = 0.768.
  const float expected = 1.0f - (0.5f + 0.02f * 4.0f) / 2.5f;
  EXPECT_FLOAT_EQ(label->GetColour().a, expected);
  EXPECT_FLOAT_EQ(label->GetColour().r, 0.2f);  // only the alpha changes
  // 24 ticks in all bring the scale to 2.42, still within the first message; the formula alone
  // would give 0.032.
  Ticks(23);
  EXPECT_FLOAT_EQ(label->GetColour().a, 0.1f);  // the floor
}

TEST_F(Countdown, DeactivatingEndsItSilentlyAndARestartBeginsAtTheStartScale) {
  message->Reset_Restart();
  Ticks(30);
  message->GetElement().SetActive(false);
  message->GetElement().SetActive(true);
  EXPECT_EQ(label->GetText(), "");
  Ticks(200);
  EXPECT_EQ(Signals(), 0u);
  message->Reset_Restart();
  EXPECT_EQ(label->GetElement().scale, 0.5f);
  Ticks(40);
  EXPECT_EQ(label->GetText(), "2");
  message->Reset_Restart();  // restarting mid-run begins again from the first message
  EXPECT_EQ(label->GetText(), "3");
  // 60 ticks after the restart fall in the third message and 30 more pass its end. Had the 40
  // ticks before the restart still counted, the signal would have come by now.
  Ticks(60);
  EXPECT_EQ(Signals(), 0u);
  Ticks(30);
  EXPECT_EQ(Signals(), 1u);
}

}  // namespace
}  // namespace vorlune
