// Button colour customisation: the four recolourable buttons of the colours screen and the preset palettes.
//
// ColorManager opens the colour picker dialog for one button, previews the colour on the button while the
// player edits it and stores the finished colour (RRGGBB, alpha dropped). Each time the screen becomes active
// its buttons show the stored colours, so a reset made while it was hidden is seen there. ColorsPreset is one
// palette of four swatches; tapping it stores all four colours at once.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"
#include "prefs/player_preferences.h"

namespace vorlune {

class ColorManager : public ComponentOf<ColorManager>, public ButtonColourView {
 public:
  // Configured by the layout: entry n is key n, each with an Image.
  std::array<Element*, 4> gameButtons{};
  // The button that the open dialog edits.
  int thisButtonIdx = 0;

  // Opens the colour picker dialog for button 0..3, titled "Button 2 color" for button 2 in every language.
  void ChangeColor(int buttonIdx);
  // The dialog's change callback: previews the colour on the button and asks for achievement_color_freak.
  void SetColor(const Colour& currentColor);
  // The dialog's finish callback: logs the colour and stores it for the button.
  void ColorFinished(const Colour& finishedColor);
  // Stores and shows four colours at once, key n taking btnColor_n.
  void ChangeColor_Preset(const Colour& btnColor_0, const Colour& btnColor_1, const Colour& btnColor_2,
                          const Colour& btnColor_3);

  // Shows the colour on the key's button, with at least PlayerPreferences::kMinButtonAlpha of opacity.
  void ShowButtonColour(int key, const Colour& colour) override;

 protected:
  void OnEnable() override;

 private:
  Image* ButtonImage(int key) const;
};

class ColorsPreset : public ComponentOf<ColorsPreset> {
 public:
  // Configured by the layout: the image colour of entry n is the palette's colour for key n.
  std::array<Element*, 4> gameButtons{};

  // Hands the four swatch colours to the first active ColorManager.
  void ChageColor();
};

}  // namespace vorlune
