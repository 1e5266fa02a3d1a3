#include "screens/extras_screens.h"

#include "game/game_manager.h"
#include "i18n/text_keys.h"
#include "screens/layout_parts.h"

namespace vorlune {

using namespace layout;

Element& BuildAchievementsScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Achievements", text_keys::kAchievements);
  return screen;
}

Element& BuildDiagnosticsScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Diagnostics", text_keys::kDiagnostics);
  return screen;
}

}  // namespace vorlune
