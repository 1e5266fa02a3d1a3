// The online-service facades' share of a frame: the three facades idle, with and without a pop-up sliding,
// and an unlock of an achievement that is already unlocked (the most frequent call: every trigger fires each
// time). Each is timed call by call; the budget of each is a frame's, 100 us at p99, beside a frame of an
// empty scene in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "i18n/game_dictionary.h"
#include "judge.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "services/gps_manager.h"
#include "services/scripted_backends.h"

namespace vorlune {
namespace {

using bench::Bound;
using bench::Reference;

constexpr double kFrameBudget_us = 100.0;
constexpr const char* kEmptyFrame = "a frame of an empty scene, p99";

void JudgeFrame(const std::string& figure, const bench::Samples& us) {
  bench::Judge(figure + ", p99", us.Quantile(0.99), "us", Bound::AtMost, kFrameBudget_us,
               Reference::Noted(kEmptyFrame));
}

// The reference.
void BM_EmptySceneFrame(benchmark::State& state) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  scene.AddRoot("empty");
  scene.Load();
  bench::Note(kEmptyFrame,
              bench::TimeIterations(state, [&] { scene.Step(Scene::kFixedTick); }).Quantile(0.99));
}
BENCHMARK(BM_EmptySceneFrame);

struct Services {
  HeadlessPlatform hp;
  ScriptedGameServices gps{hp.trace};
  ScriptedAds ads{hp.trace};
  ScriptedAnalytics analytics{hp.trace};
  StaticEvent<> setpoint{"GamesPlayedReachedSetpoint"};
  Scene scene{hp.Services(), 1};
  GPSManager* manager = nullptr;
  Element* popups = nullptr;

  Services() {
    hp.trace.SetKeepLines(false);
    Element& root = scene.AddRoot("services");
    root.Add<PlayerPreferences>();
    root.Add<GameDictionary>();
    manager = &root.AddChild("GPSManager").Add<GPSManager>();
    manager->backend = &gps;
    manager->localAchievementTemplate = &BuildAchievementPopupTemplate(root, 540.0f, 300.0f);
    popups = &root.AddChild("popups");
    manager->localAchievementParent = popups;
    auto& ad = root.AddChild("AdManager").Add<AdManager>();
    ad.backend = &ads;
    ad.displayObject = &root.AddChild("displayObject");
    ad.gamesPlayedReachedSetpoint = &setpoint;
    root.AddChild("FirebaseInit").Add<FirebaseInit>().backend = &analytics;
    scene.Load();
  }
};

void BM_IdleFrame(benchmark::State& state) {
  Services s;
  JudgeFrame("services, an idle frame",
             bench::TimeIterations(state, [&] { s.scene.Step(Scene::kFixedTick); }));
}
BENCHMARK(BM_IdleFrame);

// A frame while one pop-up slides; a new one is unlocked whenever the last has gone.
void BM_FrameWithPopup(benchmark::State& state) {
  Services s;
  int next = 0;
  bench::Samples us;
  for (auto _ : state) {
    if (s.popups->Children().empty()) {
      state.PauseTiming();
      const auto a = static_cast<Achievement>(next++ % static_cast<int>(kAchievementCount));
      PlayerPreferences::Instance->SetAchievementUnlocker(nullptr);
      PlayerPreferences::Instance->SetAchievementState(a, false);
      PlayerPreferences::Instance->SetAchievementUnlocker(s.manager);
      s.manager->UnlockAchievement(a);
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    s.scene.Step(Scene::kFixedTick);
    const double elapsed = bench::MicrosecondsSince(start);
    if (us.Count() < bench::kMaxTimedSamples) us.Add(elapsed);
  }
  JudgeFrame("services, a frame with a pop-up sliding", us);
}
BENCHMARK(BM_FrameWithPopup);

void BM_UnlockAlreadyUnlocked(benchmark::State& state) {
  Services s;
  s.manager->UnlockAchievement(Achievement::achievement_classical);
  JudgeFrame("services, an unlock of an unlocked achievement", bench::TimeIterations(state, [&] {
               s.manager->UnlockAchievement(Achievement::achievement_classical);
             }));
}
BENCHMARK(BM_UnlockAlreadyUnlocked);

}  // namespace
}  // namespace vorlune
