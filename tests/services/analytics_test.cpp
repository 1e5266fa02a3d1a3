/*
 * Checks how a game's mode becomes an analytics event name, how the outcome of logging it reaches
 * the diagnostics log, and how FirebaseInit starts the service. Loading the scene asks for the
 * dependency status; if the service is available, collection is switched on and the default
 * instance is taken, otherwise an error names the status. An answer given on another thread is
 * acted on only in a later scene step. Logging an event does not wait for a successful start.
 */
#include "services/analytics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service_world.h"

namespace vorlune::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The script is applied before Load(), since FirebaseInit asks for the status while the scene
// loads.
struct AnalyticsWorld : ServiceWorld {
  FirebaseInit* firebase = nullptr;

  explicit AnalyticsWorld(const std::function<void(ScriptedAnalytics&)>& script = {}) {
    if (script) script(analytics);
    firebase = &root.AddChild("FirebaseInit").Add<FirebaseInit>();
    firebase->backend = &analytics;
    hp.trace.Clear();
    scene.Load();
  }
};

TEST(Analytics, EventNameFollowsTheModeAndItsOption) {
  struct Case {
    int mode, players, shift;
    const char* name;
  };
  // Mode 1 takes its suffix from the players, modes 3 to 5 take it from the shift, and modes 0 and
  // 2 ignore both: {1, 3, 2} ends in Players_3, not 2. A mode outside 0 to 5 gives the None name,
  // negative ones included.
  const Case cases[] = {
      {0, 2, 3, "gameplay_Classic"},
      {1, 1, 1, "gameplay_Challenge_Players_1"},
      {1, 3, 2, "gameplay_Challenge_Players_3"},
      {2, 4, 2, "gameplay_Tune"},
      {3, 1, 3, "gameplay_Shift_Mode_3"},
      {4, 1, 2, "gameplay_Reverse_Mode_2"},
      {5, 1, 3, "gameplay_Speed_Mode_3"},
      {6, 1, 1, "gameplay_None"},
      {-1, 1, 1, "gameplay_None"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameplayEventName(c.mode, c.players, c.shift), c.name) << "mode " << c.mode;
  }
}

TEST(Analytics, GameStartWritesTheOutcomeToTheDiagnosticsLog) {
  struct Case {
    bool fails;
    int mode, players, shift;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {false,
       1,
       3,
       1,
       {"analytics log-event gameplay_Challenge_Players_3",
        Diag("**Firebase LogEvent: gameplay_Challenge_Players_3")}},
      {true,
       5,
       1,
       3,
       {"analytics log-event gameplay_Speed_Mode_3 refused", Diag("**Firebase LogEvent Failed."),
        Diag("**Event: gameplay_Speed_Mode_3")}},
  };
  // A refused call writes two diagnostics lines, the failure and then the event, while a call that
  // returns writes one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fails ? "failing call" : "call returns");
    AnalyticsWorld w([&](ScriptedAnalytics& a) { a.failLogEvent = c.fails; });
    const std::size_t mark = w.Mark();
    w.firebase->LogGameplayEvent(c.mode, c.players, c.shift);
    EXPECT_THAT(w.Lines(mark), ElementsAreArray(c.lines));
  }
  // The diagnostics log keeps the newest line first.
  AnalyticsWorld w([](ScriptedAnalytics& a) { a.failLogEvent = true; });
  // The free function needs only the backend. The event line is written last, so it stands first
  // in the stored log, and rfind from position 0 makes this a test of the log's beginning.
  LogGameplayEvent(w.analytics, 4, 1, 2);
  EXPECT_EQ(
      w.Prefs().DebugLogEvents().rfind("**Event: gameplay_Reverse_Mode_2\n**Firebase LogEvent Failed.\n", 0),
      0u);
}

TEST(FirebaseInit, AvailableServiceSwitchesCollectionOn) {
  AnalyticsWorld w;
  EXPECT_THAT(w.Lines(), ElementsAre("analytics check-dependencies", "analytics collection on",
                                     "analytics default-instance"));
  EXPECT_TRUE(w.firebase->IsInitiated());
  EXPECT_NE(w.firebase->App(), nullptr);
}

TEST(FirebaseInit, UnavailableServiceLogsTheStatusNameAndEventsAreStillLogged) {
  AnalyticsWorld w(
      [](ScriptedAnalytics& a) { a.dependencyStatus = DependencyStatus::UnavailableUpdateRequired; });
  EXPECT_THAT(w.Lines(),
              ElementsAre("analytics check-dependencies",
                          Error("Could not resolve all Firebase dependencies: UnavailableUpdateRequired")));
  EXPECT_FALSE(w.firebase->IsInitiated());
  EXPECT_FALSE(w.analytics.CollectionEnabled());

  // The start failed, yet the event still goes to the backend and is reported as logged.
  w.firebase->LogGameplayEvent(0, 1, 1);
  EXPECT_EQ(w.Count(Diag("**Firebase LogEvent: gameplay_Classic")), 1u);
}

TEST(FirebaseInit, AnswerFromAnotherThreadIsHandledOnTheMainThread) {
  for (const auto status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
    SCOPED_TRACE(std::string(DependencyStatusName(status)));
    AnalyticsWorld w([&](ScriptedAnalytics& a) {
      a.answerAtOnce = false;
      a.dependencyStatus = status;
    });
    // Joining the thread before looking at the trace keeps the two threads from touching it
    // together, and makes sure the answer has arrived and is only waiting for the step.
    std::thread service([&] { w.analytics.DeliverPending(); });
    service.join();
    EXPECT_THAT(w.Lines(), ElementsAre("analytics check-dependencies"));

    w.scene.Step(Scene::kFixedTick);
    EXPECT_EQ(w.firebase->IsInitiated(), status == DependencyStatus::Available);
    // Available gives the check, the collection switch and the default instance, three lines;
    // otherwise the check is followed by one error, two lines.
    EXPECT_EQ(w.Lines().size(), status == DependencyStatus::Available ? 3u : 2u);
  }
}

}  // namespace
}  // namespace vorlune::testing
