/*
 * Lets the player recolour four buttons, one at a time through a dialog or all at once from a
 * palette. Opening the dialog records the button's index in thisButtonIdx; both dialog callbacks
 * set that index again before they run, because SetColor and ColorFinished take no key and work on
 * whatever it holds. Previews change only the image, while finished colours go to
 * PlayerPreferences, from which the buttons are coloured again on enabling. A palette reads its
 * swatches and hands them to the active manager, which does the storing.
 */
#include "prefs/colour_customisation.h"

#include <cassert>
#include <cstddef>
#include <string>

#include "platform/colour_picker.h"
#include "platform/scene.h"
#include "prefs/achievement_request.h"

namespace vorlune {

namespace {
bool ValidKey(int key) {
  return key >= 0 && key < 4;
}
}  // namespace

// An out-of-range key gives null before the array is indexed. A missing element or image stops at
// the assert in debug builds; with asserts compiled out it gives null, which ShowButtonColour
// skips.
Image* ColorManager::ButtonImage(int key) const {
  if (!ValidKey(key)) return nullptr;
  Element* button = gameButtons[static_cast<std::size_t>(key)];
  assert(button != nullptr && button->Get<Image>() != nullptr && "colour button without an image");
  return button != nullptr ? button->Get<Image>() : nullptr;
}

void ColorManager::OnEnable() {
  for (int key = 0; key < 4; ++key)
    ShowButtonColour(key, PlayerPreferences::Instance->Button_Color(key));
}

void ColorManager::ShowButtonColour(int key, const Colour& colour) {
  constexpr float kMin = PlayerPreferences::kMinButtonAlpha;
  // Only the displayed alpha is raised to kMin, not the caller's colour. Written this way round,
  // the comparison also turns a NaN alpha into kMin.
  if (Image* image = ButtonImage(key)) image->SetColour(colour.WithAlpha(colour.a >= kMin ? colour.a : kMin));
}

void ColorManager::ChangeColor(int buttonIdx) {
  if (!ValidKey(buttonIdx)) {
    GetScene().Services().console.Error("ChangeColor: no button " + std::to_string(buttonIdx) + " (0 to 3)");
    return;
  }
  thisButtonIdx = buttonIdx;
  // The dialog starts from the colour now on the button, not from the stored one.
  const Colour start = ButtonImage(buttonIdx)->GetColour();
  const std::string title = "Button " + std::to_string(buttonIdx) + " color";
  // Each dialog's callbacks go to the button it was opened for: when this call finishes an edit still open
  // for another button, that button keeps its own colour.
  ColourPicker::Open(
      GetScene(), start, title,
      [this, buttonIdx](const Colour& c) {
        thisButtonIdx = buttonIdx;
        SetColor(c);
      },
      [this, buttonIdx](const Colour& c) {
        thisButtonIdx = buttonIdx;
        ColorFinished(c);
      },
      true);
  // Set again because Open can run an earlier dialog's finish callback: with button 0 still being
  // edited, ChangeColor(2) leaves the index at 0 after that callback, and this line returns it to
  // 2.
  thisButtonIdx = buttonIdx;
}

void ColorManager::SetColor(const Colour& currentColor) {
  ShowButtonColour(thisButtonIdx, currentColor);
  RequestAchievement(GetScene(), Achievement::achievement_color_freak);
}

void ColorManager::ColorFinished(const Colour& finishedColor) {
  GetScene().Services().console.Info("You chose color " + ToHexRgba(finishedColor));
  PlayerPreferences::Instance->SetButton_Color(thisButtonIdx, finishedColor);
}

void ColorManager::ChangeColor_Preset(const Colour& btnColor_0, const Colour& btnColor_1,
                                      const Colour& btnColor_2, const Colour& btnColor_3) {
  const std::array<Colour, 4> colours{btnColor_0, btnColor_1, btnColor_2, btnColor_3};
  for (int key = 0; key < 4; ++key)
    PlayerPreferences::Instance->SetButton_Color(key, colours[static_cast<std::size_t>(key)]);
  // Shown from the arguments rather than read back from the preferences, so each colour's own
  // alpha reaches its button, subject to the minimum.
  for (int key = 0; key < 4; ++key)
    ShowButtonColour(key, colours[static_cast<std::size_t>(key)]);
}

void ColorsPreset::ChageColor() {
  std::array<Colour, 4> colours{};
  for (std::size_t key = 0; key < 4; ++key) {
    const Image* swatch = gameButtons[key] != nullptr ? gameButtons[key]->Get<Image>() : nullptr;
    assert(swatch != nullptr && "palette swatch without an image");
    if (swatch != nullptr) colours[key] = swatch->GetColour();
  }
  // Without an active manager nothing is stored, since the palette itself never writes to the
  // preferences.
  ColorManager* manager = GetScene().FirstActive<ColorManager>();
  if (manager == nullptr) {
    GetScene().Services().console.Error("ChageColor: no colour screen is active");
    return;
  }
  manager->ChangeColor_Preset(colours[0], colours[1], colours[2], colours[3]);
}

}  // namespace vorlune
