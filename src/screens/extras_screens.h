// The achievements screen and the hidden diagnostics screen that the menu panel opens.
#pragma once

#include "platform/element.h"

namespace vorlune {

class GameManager;

// screen_Achievements: one row per achievement, and the game services' own achievement and leaderboard
// screens.
Element& BuildAchievementsScreen(Element& parent, GameManager& gm);

// screen_Diagnostics: the stored preferences, the diagnostics log and the two resets. Reached only in the
// debug mode.
Element& BuildDiagnosticsScreen(Element& parent, GameManager& gm);

}  // namespace vorlune
