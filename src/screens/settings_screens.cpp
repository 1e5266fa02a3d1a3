#include "screens/settings_screens.h"

#include "game/game_manager.h"
#include "i18n/text_keys.h"
#include "screens/layout_parts.h"

namespace vorlune {

using namespace layout;

Element& BuildSoundScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Sound", text_keys::kSound);
  return screen;
}

Element& BuildColoursScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Colors", text_keys::kColours);
  return screen;
}

}  // namespace vorlune
