// How components below the online services ask for an achievement: through the first active
// AchievementUnlocker of the scene (the game-services facade), which reports it and shows its pop-up the
// first time.
#pragma once

#include <string>

#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "prefs/service_ids.h"

namespace vorlune {

inline void RequestAchievement(const Scene& scene, Achievement achievement) {
  if (auto* unlocker = scene.FirstActive<AchievementUnlocker>()) {
    unlocker->UnlockAchievement(achievement);
    return;
  }
  scene.Services().console.Error("No game-services facade to unlock " +
                                 std::string(AchievementId(achievement)));
}

}  // namespace vorlune
