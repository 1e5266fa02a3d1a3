/*
 * Drives the achievement and leaderboard facade, its pop-up queue and the achievement rows in a
 * headless scene, against a scripted service. Nearly all checks read the shared trace, where the
 * service's calls, diagnostics, store writes and element events land in order, so a test can check
 * both how often and in what sequence things happened. Each world scripts the service first, wires
 * the facade next and loads the scene last, because loading triggers the sign-in. After that, time
 * passes only when a test steps the scene, which is also when pop-ups move, removed elements go
 * and answers from other threads are handled.
 */
#include "services/gps_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service_world.h"

namespace vorlune::testing {
namespace {

using ::testing::ElementsAre;

constexpr auto kClassical = Achievement::achievement_classical;

// The facade wired as the layout wires it: on an element of its own, with a pop-up template on the canvas and
// the copies going under "popups". `beforeLoad` adds to the scene before it loads.
struct GpsWorld : ServiceWorld {
  // Both pointers are borrowed from the scene. `manager` dangles once its element has been removed
  // and the scene stepped, so later checks have to go through `GPSManager::Instance`.
  GPSManager* manager = nullptr;
  Element* popups = nullptr;
  // Static, as the game controller's is: the pop-ups' labels outlive any member of this world.
  static inline StaticEvent<> languageChanged{"GameLanguageChanged"};

  // `script` sets up the service before the facade exists, so it also governs the sign-in made
  // while loading. Changes a test makes to `gps` after construction affect later requests only.
  explicit GpsWorld(const std::function<void(ScriptedGameServices&)>& script = {},
                    const std::function<void(GpsWorld&)>& beforeLoad = {}) {
    // Both arguments default to an empty std::function, and calling one of those throws, hence the
    // tests before each call.
    if (script) script(gps);
    manager = &root.AddChild("GPSManager").Add<GPSManager>();
    manager->backend = &gps;
    Element& canvas = scene.AddRoot("canvas");
    popups = &canvas.AddChild("popups");
    manager->localAchievementTemplate =
        &BuildAchievementPopupTemplate(canvas, 540.0f, 300.0f, &languageChanged);
    manager->localAchievementParent = popups;
    if (beforeLoad) beforeLoad(*this);
    // Loading comes last because the facade asks for sign-in here and needs its backend by then.
    // With the default script the answer comes at once, so `isConnected` is already true when the
    // constructor returns.
    scene.Load();
  }
  // Returns an owned string so that tests can join it to trace text with +.
  std::string Id(Achievement a) const { return std::string(GPSManager::IDLookup(a)); }
};

// Watches a pop-up on every fixed tick, right after the pop-up's own step.
struct PanelSample {
  int state;
  bool waiting;
  float x;
  double time;
};
class PanelRecorder : public ComponentOf<PanelRecorder> {
 public:
  explicit PanelRecorder(std::vector<PanelSample>* samples) : samples_(samples) {}

 protected:
  // Looks the panel up on its own element, so the recorder has to be added to the pop-up itself,
  // and after the panel, to sample the state the panel has just reached.
  void FixedUpdate(float /*dt_sec*/) override {
    const auto* panel = GetElement().Get<AchievementPanel>();
    samples_->push_back({panel->state, panel->waiting, GetElement().position.x, GetScene().Time()});
  }

 private:
  // Not owned. The vector has to live for as long as the recorder is still ticking.
  std::vector<PanelSample>* samples_;
};

TEST(GpsManager, FirstUnlockReportsTwiceAndShowsOnePopupLaterOnesReportOnce) {
  GpsWorld w;
  const std::string id = w.Id(kClassical);
  ASSERT_TRUE(w.manager->isConnected);
  // Marks the end of the trace so far, so that the lines written while loading do not count in the
  // order check below.
  const std::size_t mark = w.Mark();

  w.manager->UnlockAchievement(kClassical);
  // A first unlock reports along two paths: the facade's own call, and the preference store
  // calling the facade back when the flag turns true. Hence two requests and two success lines,
  // but one store write.
  EXPECT_EQ(w.Count("gps report-progress " + id + " 100.0"), 2u);
  EXPECT_EQ(w.Count(Diag("Achievement unlocked successfully - " + id)), 2u);
  ASSERT_EQ(w.popups->Children().size(), 1u);
  EXPECT_EQ(w.popups->Children()[0]->Name(), "AchievementPanel#1");
  EXPECT_EQ(w.popups->Children()[0]->Get<AchievementPanel>()->aType, kClassical);
  EXPECT_TRUE(w.Prefs().GetAchievementState(kClassical));
  EXPECT_EQ(w.Count("store " + id + " 1"), 1u);
  // The first line after the mark is the report, so the facade asks the service before it stores
  // the flag or shows the pop-up.
  EXPECT_EQ(w.Lines(mark).front(), "gps report-progress " + id + " 100.0");

  w.manager->UnlockAchievement(kClassical);
  // The flag is already set, so the store does not call back and only the direct report is added:
  // 2 + 1 = 3.
  EXPECT_EQ(w.Count("gps report-progress " + id), 3u);
  EXPECT_EQ(w.popups->Children().size(), 1u);
  EXPECT_EQ(w.scene.FindByName("AchievementPanel#2"), nullptr);
}

TEST(GpsManager, CanceledSignInRefusesReportsUntilALaterSignInSucceeds) {
  GpsWorld w([](ScriptedGameServices& gps) { gps.signInStatus = SignInStatus::Canceled; });
  EXPECT_FALSE(w.manager->isConnected);
  EXPECT_EQ(w.Count(Diag("GPSAuthentication: isConnected==False | status==Canceled")), 1u);

  w.manager->UnlockAchievement(kClassical);
  w.manager->PostToLeaderboard(Leaderboard::leaderboard_classic_game_mode, 12);
  w.manager->IncrementAchievement(kClassical);
  // Both report paths of a first unlock are refused, the direct one and the one from the store's
  // callback, which gives two lines for a single call.
  EXPECT_EQ(w.Count(Diag("Unable to UnlockAchievement: Not Connected")), 2u);
  EXPECT_EQ(w.Count(Diag("Unable to PostToLeaderboard: Not Connected")), 1u);
  EXPECT_EQ(w.Count(Diag("Unable to IncrementAchievement: Not Connected")), 1u);
  EXPECT_EQ(w.Count("gps report"), 0u);
  EXPECT_EQ(w.Count("gps increment"), 0u);
  // Earned offline: the pop-up and the local state do not wait for the service.
  EXPECT_EQ(w.popups->Children().size(), 1u);
  EXPECT_TRUE(w.Prefs().GetAchievementState(kClassical));

  // Opening the service's screen asks for sign-in again; this time it succeeds.
  w.gps.signInStatus = SignInStatus::Success;
  const std::size_t mark = w.Mark();
  w.manager->ShowAchievements();
  EXPECT_THAT(w.Lines(mark),
              ElementsAre("gps authenticate", Diag("GPSAuthentication: isConnected==True | status==Success"),
                          "gps show-achievements"));
  EXPECT_TRUE(w.manager->isConnected);

  // Not reported later by itself; only when a trigger fires again while connected, and with no second pop-up.
  w.manager->UnlockAchievement(kClassical);
  // The total for the whole test is 1: the two offline attempts were refused before reaching the
  // service, and this repeat takes the direct path alone because the flag was set offline.
  EXPECT_EQ(w.Count("gps report-progress " + w.Id(kClassical)), 1u);
  EXPECT_EQ(w.popups->Children().size(), 1u);
}

TEST(GpsManager, EveryServiceFailureReachesTheDiagnosticsLog) {
  const std::string achievement(GPSManager::IDLookup(kClassical));
  const std::string board(GPSManager::IDLookup(Leaderboard::leaderboard_speed_game_mode));
  struct Case {
    const char* name;
    std::function<void(ScriptedGameServices&)> script;
    std::function<void(GPSManager&)> act;
    std::string line;
    std::size_t times;
  };
  // Used by the sign-in cases: their failure has already happened while the world was loading, so
  // there is nothing left to do.
  const auto nothing = [](GPSManager&) {};
  const auto unlock = [](GPSManager& m) { m.UnlockAchievement(kClassical); };
  const auto post = [](GPSManager& m) { m.PostToLeaderboard(Leaderboard::leaderboard_speed_game_mode, 31); };
  // `times` is 2 for the unlock cases because a first unlock reports twice, and each report fails
  // separately. Scores and screens make one request, so they log one line.
  const std::vector<Case> cases = {
      {"sign-in request fails", [](auto& g) { g.refuseSignIn = true; }, nothing,
       "*Error in PGP.Authenticate !!", 1},
      {"sign-in fails", [](auto& g) { g.signInStatus = SignInStatus::InternalError; }, nothing,
       "GPSAuthentication: isConnected==False | status==InternalError", 1},
      {"report request fails", [](auto& g) { g.refuseProgressReports = true; }, unlock,
       "*Error in Social.ReportProgress for: " + achievement, 2},
      {"report answered false", [](auto& g) { g.reportsSucceed = false; }, unlock,
       "Failed to unlock achievement - " + achievement, 2},
      {"score reported", [](auto&) {}, post, "Reported score successfully - " + board, 1},
      {"score answered false", [](auto& g) { g.reportsSucceed = false; }, post,
       "Failed to report score - " + board, 1},
      {"achievements screen fails", [](auto& g) { g.screens = ScriptedGameServices::Screens::Refuse; },
       [](GPSManager& m) { m.ShowAchievements(); }, "*Error in ShowAchievements()", 1},
      {"leaderboards screen fails", [](auto& g) { g.screens = ScriptedGameServices::Screens::Refuse; },
       [](GPSManager& m) { m.ShowLeaderboards(); }, "*Error in ShowLeaderboards()", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case starts with an empty trace and no stored flags. With a shared one,
    // the second unlock case would no longer be a first unlock and would log one line, not two.
    GpsWorld w(c.script);
    c.act(*w.manager);
    EXPECT_EQ(w.Count(Diag(c.line)), c.times);
  }
}

TEST(GpsManager, ScoresAndIncrementsGoToTheirIdentifiers) {
  GpsWorld w;
  const std::size_t mark = w.Mark();
  // 2147483647 is the largest 32-bit int, and it has to reach the service unchanged. The increment
  // takes no amount from its caller, yet the request carries 5.
  w.manager->PostToLeaderboard(Leaderboard::leaderboard_shift_game_mode, 2147483647);
  w.manager->IncrementAchievement(Achievement::achievement_speedster);
  EXPECT_THAT(w.Lines(mark), ElementsAre("gps report-score CgkI8fX2t4wZEAIQEA 2147483647",
                                         Diag("Reported score successfully - CgkI8fX2t4wZEAIQEA"),
                                         "gps increment CgkI8fX2t4wZEAIQDQ 5"));
}

TEST(GpsManager, IdLookupIsEmptyOutsideTheTables) {
  EXPECT_EQ(GPSManager::IDLookup(GPSManager::Achievement::achievement_classical), kAchievementIds[1]);
  EXPECT_EQ(GPSManager::IDLookup(GPSManager::Leaderboard::leaderboard_reverse_game_mode), kLeaderboardIds[3]);
  EXPECT_EQ(GPSManager::IDLookup(GPSManager::Leaderboard::None), "");
  // The casts make values on either side of the tables, one below and one above. The lookup has to
  // check both bounds, since indexing with them directly would read outside the arrays.
  EXPECT_EQ(GPSManager::IDLookup(static_cast<Leaderboard>(-1)), "");
  EXPECT_EQ(GPSManager::IDLookup(static_cast<Achievement>(13)), "");
}

TEST(GpsManager, LaterDuplicateRemovesItsOwnElement) {
  // The duplicate is added before loading and on a later root, so both facades start in the same
  // load and the one wired by the world comes first.
  GpsWorld w({}, [](GpsWorld& world) {
    auto& duplicate = world.scene.AddRoot("otherScreen").Add<GPSManager>();
    duplicate.backend = &world.gps;
  });
  // Removal is deferred, so the duplicate's element needs a step before it can no longer be found
  // by name.
  w.scene.Step(1.0 / 60);

  EXPECT_EQ(GPSManager::Instance, w.manager);
  EXPECT_EQ(w.scene.FindByName("otherScreen"), nullptr);
  EXPECT_EQ(w.Count("gps authenticate"), 2u);  // the duplicate asked too, before it went
  // The preference store still calls the first facade back.
  w.Prefs().SetAchievementState(kClassical, true);
  // Exactly one report shows that the duplicate neither stayed subscribed, which would give two,
  // nor took the first facade's callback with it when it went, which would give none.
  EXPECT_EQ(w.Count("gps report-progress"), 1u);
}

TEST(GpsManager, AnswersFromAnotherThreadAreHandledOnTheMainThread) {
  GpsWorld w([](ScriptedGameServices& gps) { gps.answerAtOnce = false; });
  // With `answerAtOnce` off, the sign-in request made while loading is held back until
  // `DeliverPending` is called.
  ASSERT_EQ(w.gps.PendingCount(), 1u);
  std::thread service([&] { w.gps.DeliverPending(); });
  // Joining first means the answer has certainly been delivered, so the checks below show that it
  // is waiting for the main thread, not that it is late. It also keeps the two threads from
  // touching the world at once.
  service.join();
  EXPECT_FALSE(w.manager->isConnected);
  EXPECT_EQ(w.Count("GPSAuthentication"), 0u);

  // One tick is enough for the waiting answer to be taken up on the thread that steps the scene.
  w.scene.Step(Scene::kFixedTick);
  EXPECT_TRUE(w.manager->isConnected);
  EXPECT_EQ(w.Count(Diag("GPSAuthentication: isConnected==True | status==Success")), 1u);
}

TEST(GpsManager, AnswerArrivingAfterTheFacadeIsGoneIsDropped) {
  GpsWorld w([](ScriptedGameServices& gps) { gps.answerAtOnce = false; });
  // The order matters: the facade is removed and fully gone before the held answer is delivered,
  // and the scene is then stepped again so that a queued answer would get its chance to run.
  w.scene.Remove(w.manager->GetElement());
  w.scene.Step(1.0 / 60);
  ASSERT_EQ(GPSManager::Instance, nullptr);
  std::thread service([&] { w.gps.DeliverPending(); });
  service.join();
  w.scene.Step(1.0 / 60);
  EXPECT_EQ(w.Count("GPSAuthentication"), 0u);
}

TEST(AchievementPanel, PassesEveryStateRestsWithoutMovingAndRemovesItself) {
  GpsWorld w;
  w.manager->UnlockAchievement(kClassical);
  Element& e = *w.popups->Children()[0];
  const AchievementPanel& panel = *e.Get<AchievementPanel>();
  // Copied by value because the pop-up deletes itself during the run below. After that, `e` and
  // `panel` refer to a destroyed element and must not be used.
  const float delay = panel.delay;
  const Vec3 end = panel.endPosition;
  const Vec3 start = panel.startPosition;
  std::vector<PanelSample> samples;
  e.Add<PanelRecorder>(&samples);

  w.Frames(20.0);
  EXPECT_EQ(w.scene.FindByName("AchievementPanel#1"), nullptr);
  ASSERT_FALSE(samples.empty());
  // It set out from the start position toward smaller x.
  EXPECT_LT(samples.front().x, start.x);
  EXPECT_GT(samples.front().x, end.x);

  std::vector<int> states;
  std::vector<const PanelSample*> resting;
  for (const PanelSample& s : samples) {
    // Keeps a state only when it differs from the one before, so 0,0,1,1,2 becomes 0,1,2. A state
    // entered a second time would appear again and fail the comparison, so this checks the order
    // as well as the set.
    if (states.empty() || states.back() != s.state) states.push_back(s.state);
    // Pointing into `samples` is sound because the recorder went with the pop-up, so the vector no
    // longer grows or moves its contents.
    if (s.waiting) resting.push_back(&s);
  }
  EXPECT_THAT(states, ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(samples.back().state, 4);
  ASSERT_FALSE(resting.empty());
  // Compared exactly, without a tolerance: a resting pop-up must not drift at all. Where it rests
  // may be up to half a unit from the end position.
  for (const PanelSample* s : resting)
    EXPECT_EQ(s->x, resting.front()->x);
  EXPECT_NEAR(resting.front()->x, end.x, 0.5f);
  EXPECT_NEAR(resting.back()->time - resting.front()->time, delay, 0.05);
}

// The pop-ups on screen: active copies under the parent that are not on their way out.
std::vector<AchievementPanel*> Shown(const GpsWorld& w) {
  // Callers use `.at(0)` or check the size first, since the list is empty between pop-ups and
  // after the last one.
  std::vector<AchievementPanel*> out;
  for (const auto& e : w.popups->Children()) {
    if (e->ActiveSelf() && !e->PendingRemoval()) out.push_back(e->Get<AchievementPanel>());
  }
  return out;
}

TEST(AchievementPopups, OnesEarnedTogetherShowOneAfterAnotherEachForItsFullTime) {
  GpsWorld w;
  const std::vector<Achievement> earned{kClassical, Achievement::achievement_shifter,
                                        Achievement::achievement_reversal};
  for (const Achievement a : earned)
    w.manager->UnlockAchievement(a);
  // Flags and reports come at once, as for a single one.
  for (const Achievement a : earned) {
    SCOPED_TRACE(w.Id(a));
    EXPECT_TRUE(w.Prefs().GetAchievementState(a));
    EXPECT_EQ(w.Count("gps report-progress " + w.Id(a) + " 100.0"), 2u);
  }
  // Only the first pop-up has been created; the other two wait in the queue without an element of
  // their own.
  ASSERT_EQ(w.popups->Children().size(), 1u);

  // Frame by frame: never two on screen; each rests its whole delay; they come in the order earned.
  struct Life {
    Achievement type;
    // `restStart` below zero means that no rest has been seen yet, so the first waiting frame sets
    // it once while `restEnd` moves on with every later one.
    double firstSeen = 0, gone = 0, restStart = -1, restEnd = -1;
  };
  std::vector<Life> lives;
  AchievementPanel* current = nullptr;
  const double dt = 1.0 / 60;
  for (double t = 0; t < 25.0; t += dt) {
    const auto shown = Shown(w);
    ASSERT_LE(shown.size(), 1u) << "at " << w.scene.Time();
    AchievementPanel* now = shown.empty() ? nullptr : shown.front();
    // Closes the old life before opening the next. If one pop-up replaces another within a frame,
    // both get the same time, which is why `firstSeen` may equal the previous `gone` below. During
    // a gap `current` is null, so a recorded end is not overwritten.
    if (now != current) {
      if (!lives.empty() && current != nullptr) lives.back().gone = w.scene.Time();
      if (now != nullptr) lives.push_back({now->aType, w.scene.Time()});
      current = now;
    }
    if (now != nullptr && now->waiting) {
      if (lives.back().restStart < 0) lives.back().restStart = w.scene.Time();
      lives.back().restEnd = w.scene.Time();
    }
    w.scene.Step(dt);
  }
  ASSERT_EQ(lives.size(), 3u);
  // Read from the template, since the copies have removed themselves by now.
  const float delay = w.manager->localAchievementTemplate->Get<AchievementPanel>()->delay;
  for (std::size_t i = 0; i < lives.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lives[i].type, earned[i]);
    EXPECT_NEAR(lives[i].restEnd - lives[i].restStart, delay, 0.05);
    EXPECT_GT(lives[i].gone, lives[i].firstSeen);
    // Each lives as long as the first: the queue cuts nothing short.
    EXPECT_NEAR(lives[i].gone - lives[i].firstSeen, lives[0].gone - lives[0].firstSeen, 0.05);
    if (i > 0) {
      EXPECT_GE(lives[i].firstSeen, lives[i - 1].gone);
    }
  }
  EXPECT_TRUE(w.popups->Children().empty());
  EXPECT_EQ(w.Count("show AchievementPanel#"), 3u);
  // The template itself never ran.
  EXPECT_EQ(w.manager->localAchievementTemplate->Get<AchievementPanel>()->state, 0);
  EXPECT_EQ(w.Count("console error"), 0u);
}

TEST(AchievementPopups, OneEarnedWhileAnotherIsOnScreenWaitsForItToGo) {
  GpsWorld w;
  w.manager->UnlockAchievement(kClassical);
  w.Frames(1.0);
  w.manager->UnlockAchievement(Achievement::achievement_shifter);
  EXPECT_TRUE(w.Prefs().GetAchievementState(Achievement::achievement_shifter));
  // Cleared (as the diagnostics screen does) and earned again while it waits: still one pop-up for it.
  w.Prefs().SetAchievementState(Achievement::achievement_shifter, false);
  // Clearing the flag makes this count as a first unlock again, so the flag alone cannot prevent a
  // second pop-up; the queue has to notice that this achievement is already waiting.
  w.manager->UnlockAchievement(Achievement::achievement_shifter);
  ASSERT_EQ(Shown(w).size(), 1u);
  EXPECT_EQ(Shown(w)[0]->aType, kClassical);
  // Long enough for the first pop-up to leave, short enough that the second is still on screen. A
  // change to the panel's timing can break this even if the queue is right.
  w.Frames(5.0);
  ASSERT_EQ(Shown(w).size(), 1u);
  EXPECT_EQ(Shown(w)[0]->aType, Achievement::achievement_shifter);
  // An achievement unlocked before gets no second pop-up in the queue.
  w.manager->UnlockAchievement(kClassical);
  w.Frames(8.0);
  EXPECT_TRUE(w.popups->Children().empty());
  // Two in total: neither the repeated unlock of the waiting achievement nor that of the one
  // already shown adds another.
  EXPECT_EQ(w.Count("show AchievementPanel#"), 2u);
}

TEST(AchievementPopups, WithoutThePopupLayerTheUnlockSaysSoAndStoresAndReportsAsEver) {
  for (const bool missingTemplate : {true, false}) {
    SCOPED_TRACE(missingTemplate ? "no template" : "no parent");
    GpsWorld w;
    Element* popups = w.popups;
    (missingTemplate ? w.manager->localAchievementTemplate : w.manager->localAchievementParent) = nullptr;
    const std::size_t mark = w.Mark();
    w.manager->UnlockAchievement(kClassical);
    w.manager->UnlockAchievement(Achievement::achievement_shifter);
    w.Frames(1.0);
    EXPECT_TRUE(popups->Children().empty());
    EXPECT_TRUE(w.Prefs().GetAchievementState(kClassical));
    EXPECT_TRUE(w.Prefs().GetAchievementState(Achievement::achievement_shifter));
    EXPECT_EQ(w.Count("gps report-progress " + w.Id(kClassical) + " 100.0"), 2u);
    const auto errors = w.hp.trace.Matching("console error");
    // One error for each unlock, and the first names its achievement. The missing piece stops the
    // pop-up alone, so the double report and the stored flags checked above still hold.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(w.Id(kClassical)), std::string::npos) << errors[0];
    EXPECT_EQ(w.Lines(mark).front(), "gps report-progress " + w.Id(kClassical) + " 100.0");
  }
}

TEST(AchievementPopups, ALanguageSwitchRetranslatesTheShownOneAndTheQueuedOneComesInTheNewLanguage) {
  GpsWorld w;
  w.manager->UnlockAchievement(kClassical);
  w.manager->UnlockAchievement(Achievement::achievement_shifter);
  w.Frames(1.0);
  AchievementPanel& first = *Shown(w).at(0);
  EXPECT_EQ(first.tTitle->GetText(), "Classical");
  EXPECT_EQ(first.tDesc->GetText(), "Finish a game in Classic mode.");

  // The language is stored before the event is raised, because the event carries no value and the
  // labels have to find the new language for themselves.
  w.hp.Store().SetInt("GameLanguage", 2);
  w.languageChanged.Raise();
  EXPECT_EQ(first.tTitle->GetText(), "Clásico");
  EXPECT_NE(first.tDesc->GetText(), "Finish a game in Classic mode.");
  EXPECT_EQ(first.state, Shown(w).at(0)->state);  // it goes on where it was

  // `first` must not be used from here on: its pop-up leaves during these frames and the queued
  // one takes its place.
  w.Frames(6.0);
  AchievementPanel& second = *Shown(w).at(0);
  EXPECT_EQ(second.aType, Achievement::achievement_shifter);
  EXPECT_EQ(second.tTitle->GetText(), "Camaleón");
  w.Frames(6.0);
  EXPECT_TRUE(w.popups->Children().empty());
}

TEST(AchievementItem, ShowsTheLookOfTheStoredStateEachTimeItIsShown) {
  GpsWorld w;
  Element& screen = w.scene.AddRoot("screen_Achievements");
  // The row is built under a hidden screen, so each `SetActive(true)` in the loop is a real change
  // from hidden to shown, which is what makes the row refresh.
  screen.SetActive(false);
  AchievementItem& row = BuildAchievementRow(screen, "achievementRows[0]", kClassical);

  for (const bool unlocked : {false, true}) {
    SCOPED_TRACE(unlocked ? "unlocked" : "locked");
    // Written straight to the store under the achievement's identifier, bypassing the preference
    // component and so the callback that would report it.
    w.hp.Store().SetInt(w.Id(kClassical), unlocked ? 1 : 0);
    // A leftover text shows that the row fills its labels again on each showing. Without it, the
    // second pass could succeed on what the first had written.
    row.tTitleOff->SetText("stale");
    screen.SetActive(true);
    EXPECT_EQ(row.stateOn->ActiveSelf(), unlocked);
    EXPECT_EQ(row.stateOff->ActiveSelf(), !unlocked);
    EXPECT_EQ(row.tTitleOff->GetText(), row.tTitleOn->GetText());
    EXPECT_EQ(row.tDescOff->GetText(), row.tDescOn->GetText());
    screen.SetActive(false);
  }
  EXPECT_EQ(w.Count("gps report"), 0u);  // showing the list reports nothing
}

}  // namespace
}  // namespace vorlune::testing
