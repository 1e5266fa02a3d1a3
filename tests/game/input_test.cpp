// The centre control's single and double taps, and the game buttons' events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/keypress_manager.h"
#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

// Centre-control calls at given times; the trace shows which events came when.
struct Call {
  double at;
  bool value;
};
struct Timeline {
  const char* name;
  std::vector<Call> calls;
  double until;
  std::vector<std::string> events;
};

void PrintTo(const Timeline& t, std::ostream* out) {
  *out << t.name;
}

class InputDispatcher : public ::testing::TestWithParam<Timeline> {
 protected:
  InputDispatcher() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    keys = &scene.AddRoot("input").Add<KeypressManager>();
    scene.Load();
  }
  void RunUntil(double t) {
    while (scene.Time() + 1e-9 < t)
      scene.Step(kFrame);
  }
  // Delivers a centre-control call in the input step of the frame at time t, as a touch would arrive.
  void CallAt(double t, bool value) {
    RunUntil(t - kFrame);
    scene.PostInput([this, value] { keys->Button_Center_Status(value); });
    scene.Step(kFrame);
  }
  static constexpr double kFrame = 0.01;
  std::vector<std::string> Events() const { return hp.trace.Matching(" event "); }

  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  KeypressManager* keys;
};

TEST_P(InputDispatcher, FollowsTheTimeline) {
  const Timeline& t = GetParam();
  // The program has been running for a while: the first tap is not a double tap of the start-up time 0.
  const double offset = 10.0;
  for (const Call& c : t.calls)
    CallAt(offset + c.at, c.value);
  RunUntil(offset + t.until);
  std::vector<std::string> expected;
  for (const auto& e : t.events)
    expected.push_back(e);
  EXPECT_EQ(Events(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, InputDispatcher,
    ::testing::Values(
        Timeline{"OneTap", {{0.0, true}}, 1.0, {"10.500 event Button_Pressed_Center"}},
        Timeline{"DoubleTap", {{0.0, true}, {0.3, true}}, 1.0, {"10.300 event Button_2Click_Center"}},
        Timeline{"ExactlyHalfASecondIsADoubleTap",
                 {{0.0, true}, {0.5, true}},
                 2.0,
                 {"10.500 event Button_2Click_Center"}},
        Timeline{"ReleaseMovesTheReferencePoint",
                 {{0.0, true}, {0.1, false}, {0.55, true}},
                 1.0,
                 {"10.500 event Button_Pressed_Center", "10.550 event Button_2Click_Center"}},
        // The double tap at 0.55 finds no single tap pending (it was raised at 0.5): it claims nothing, so
        // the lone tap at 5.0 is a single tap again.
        Timeline{"ADoubleTapWithNoSingleTapPendingLeavesNoClaimBehind",
                 {{0.0, true}, {0.1, false}, {0.55, true}, {5.0, true}},
                 6.0,
                 {"10.500 event Button_Pressed_Center", "10.550 event Button_2Click_Center",
                  "15.500 event Button_Pressed_Center"}},
        Timeline{"ThreeTapsApart",
                 {{0.0, true}, {0.2, true}, {0.4, true}},
                 2.0,
                 {"10.200 event Button_2Click_Center", "10.400 event Button_2Click_Center"}}),
    [](const ::testing::TestParamInfo<Timeline>& p) { return std::string(p.param.name); });

TEST(InputDispatcherStart, ATapInTheFirstHalfSecondIsADoubleTap) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  TraceObserver observer(hp.trace);
  scene.SetObserver(&observer);
  auto& keys = scene.AddRoot("input").Add<KeypressManager>();
  scene.Load();
  for (int i = 0; i < 23; ++i)
    scene.Step(0.01);
  scene.PostInput([&keys] { keys.Button_Center_Status(true); });
  for (int i = 0; i < 100; ++i)
    scene.Step(0.01);
  EXPECT_EQ(hp.trace.Matching(" event "), (std::vector<std::string>{"0.240 event Button_2Click_Center"}));
}

TEST(InputDispatcherButtons, EveryCallRaisesItsOwnKey) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  TraceObserver observer(hp.trace);
  scene.SetObserver(&observer);
  auto& keys = scene.AddRoot("input").Add<KeypressManager>();
  scene.Load();
  struct Counter {
    std::vector<int> keys;
    void On(int k) { keys.push_back(k); }
  } counter;
  KeypressManager::Button_Pressed.Subscribe(Delegate<int>::Bind<&Counter::On>(&counter));
  for (int i = 0; i < 4; ++i)
    keys.Button_2_Status();
  keys.Button_0_Status();
  keys.Button_1_Status();
  keys.Button_3_Status();
  KeypressManager::Button_Pressed.Unsubscribe(Delegate<int>::Bind<&Counter::On>(&counter));
  EXPECT_EQ(counter.keys, (std::vector<int>{2, 2, 2, 2, 0, 1, 3}));
  keys.Button_1_Status();  // no subscriber: only the trace sees it
  EXPECT_EQ(hp.trace.Matching("Button_Pressed").size(), 8u);
}

}  // namespace
}  // namespace vorlune
