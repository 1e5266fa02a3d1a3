// Score milestones: the first correct answer after the score reaches 10, 14 or 84 celebrates it, once per
// game.
#include <string>

#include "game/game_manager.h"
#include "platform/scene.h"
#include "services/gps_manager.h"

namespace vorlune {

void GameManager::CelebrateMilestone(int score) {
  bool* flag = nullptr;
  Element* badge = nullptr;
  Achievement achievement{};
  switch (score) {
    case 84:
      flag = &celebrateOneShot_84;
      badge = CelebrateBadge_84;
      achievement = Achievement::achievement_world_record;
      break;
    case 14:
      flag = &celebrateOneShot_14;
      badge = CelebrateBadge_14;
      achievement = Achievement::achievement_great_score;
      break;
    case 10:
      flag = &celebrateOneShot_10;
      badge = CelebrateBadge_10;
      achievement = Achievement::achievement_good_score;
      break;
    default:
      return;
  }
  if (*flag) return;
  if (badge != nullptr && CelebrateBadge_SpawnParent != nullptr) {
    // The template stays inactive so that it never runs itself; its copy comes to life here.
    if (Element* copy = GetScene().Clone(*badge, *CelebrateBadge_SpawnParent)) copy->SetActive(true);
  } else {
    GetScene().Services().console.Error("CelebrateMilestone " + std::to_string(score) +
                                        ": no badge template or spawn parent in the layout");
  }
  *flag = true;
  if (GPSManager::Instance != nullptr) GPSManager::Instance->UnlockAchievement(achievement);
}

}  // namespace vorlune
