// The achievements screen, the hidden diagnostics screen that the menu panel opens, and the game screen's
// extras: the milestone badges, the debug-mode badge, the code entry and the decorated labels.
#pragma once

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

class GameManager;

// screen_Achievements: one row per achievement, and the game services' own achievement and leaderboard
// screens.
Element& BuildAchievementsScreen(Element& parent, GameManager& gm);

// screen_Diagnostics: the stored preferences, the diagnostics log, the two resets and the switch that ends
// the debug mode. Reached only in the debug mode.
Element& BuildDiagnosticsScreen(Element& parent, GameManager& gm);

// Over the game screen: CelebrateBadge_SpawnParent with the three inactive badge templates
// CelebrateBadge_10, _14 and _84 under it, wired into the controller.
void BuildCelebrationBadges(Element& screen, GameManager& gm);

// The game screen's badge that shows while the debug mode is on (one of the controller's debugModeGO).
void BuildDebugBadge(Element& screen, GameManager& gm);

// Ten faint digit controls on `screen`, bound to DebugModeEnabler with their digit: how the code is entered.
void BuildCodeEntry(Element& screen, GameManager& gm);

// A label whose four-corner gradient walks the hue circle, lightened (kFlowLowest) so that every point of the
// walk stands at least 3:1 against the game screen's background; a pulse of its scale when pulseSpeed is not
// 0.
inline constexpr float kFlowLowest = 0.35f;
void AddColourFlow(TextLabel& label, float pulseMin = 1.0f, float pulseMax = 1.0f, float pulseSpeed = 0.0f);

}  // namespace vorlune
