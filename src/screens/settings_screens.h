// The settings screens that the menu panel opens: the key tones and the button colours.
#pragma once

#include "platform/element.h"

namespace vorlune {

class GameManager;

// screen_Sound: the four tone sliders, the wave style, the decay and vibration switches, the reset.
Element& BuildSoundScreen(Element& parent, GameManager& gm);

// screen_Colors: the four recolourable buttons with their colour controls, the palettes, the reset and the
// colour picker dialog.
Element& BuildColoursScreen(Element& parent, GameManager& gm);

}  // namespace vorlune
