// The online-service facades' share of a frame: the three facades idle, with and without a pop-up sliding,
// and an unlock of an achievement that is already unlocked (the most frequent call: every trigger fires each
// time).
#include <benchmark/benchmark.h>

#include "i18n/game_dictionary.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "services/gps_manager.h"
#include "services/scripted_backends.h"

namespace vorlune {
namespace {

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
  for (auto _ : state)
    s.scene.Step(Scene::kFixedTick);
}
BENCHMARK(BM_IdleFrame);

// A frame while one pop-up slides; a new one is unlocked whenever the last has gone.
void BM_FrameWithPopup(benchmark::State& state) {
  Services s;
  int next = 0;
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
    s.scene.Step(Scene::kFixedTick);
  }
}
BENCHMARK(BM_FrameWithPopup);

void BM_UnlockAlreadyUnlocked(benchmark::State& state) {
  Services s;
  s.manager->UnlockAchievement(Achievement::achievement_classical);
  for (auto _ : state)
    s.manager->UnlockAchievement(Achievement::achievement_classical);
}
BENCHMARK(BM_UnlockAlreadyUnlocked);

}  // namespace
}  // namespace vorlune
