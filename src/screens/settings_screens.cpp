#include "screens/settings_screens.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "i18n/text_keys.h"
#include "platform/colour_picker.h"
#include "prefs/colour_customisation.h"
#include "prefs/key_symbols.h"
#include "prefs/player_preferences.h"
#include "screens/layout.h"
#include "screens/layout_parts.h"
#include "screens/navigation.h"
#include "sound/sound_settings.h"
#include "sound/tone_synth.h"

namespace vorlune {

using namespace layout;

namespace {

constexpr Colour kChosen{1.0f, 0.85f, 0.25f, 1.0f};  // frames the stored choice of an on/off setting

Colour Bytes(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          1.0f};
}

// The palettes, key 0 to 3 each. The second keeps clear of red-green pairs: blue, orange, sky blue and yellow
// differ in hue and lightness for every common kind of colour blindness.
const std::array<std::array<Colour, 4>, 4> kPalettes = {{
    {Bytes(255, 0, 0), Bytes(0, 255, 0), Bytes(0, 0, 255), Bytes(255, 255, 0)},
    {Bytes(0, 114, 178), Bytes(230, 159, 0), Bytes(86, 180, 233), Bytes(240, 228, 66)},
    {Bytes(255, 179, 186), Bytes(186, 255, 201), Bytes(186, 225, 255), Bytes(255, 255, 186)},
    {Bytes(142, 36, 170), Bytes(0, 137, 123), Bytes(57, 73, 171), Bytes(244, 81, 30)},
}};

// A slider edited through a DebugTone, with two labels to its right: its value above, and what that sounds
// as (the pitch, the wave's name) under it; a tone slider has the swatch of its button on its left. Letting
// go plays the key's tone.
DebugTone& ToneSlider(Element& screen, std::string name, std::string labelName, std::string heardName,
                      float y, float min, float max, bool wholeNumbers, int keyIdx,
                      const ToneSettingsView& live) {
  const bool tone = keyIdx != DebugTone::kWaveStyleIdx;
  Slider& slider = SliderControl(
      screen, std::move(name), {-65, y, 0}, min, max, [] {}, wholeNumbers);
  slider.GetElement().size = {650, 110};
  auto& debugTone = slider.GetElement().Add<DebugTone>();
  debugTone.thisSlider = &slider;
  debugTone.thisText = &Label(screen, std::move(labelName), {400, y - 27, 0}, kBodyFont);
  debugTone.thisText->GetElement().size = {260, 56};
  debugTone.tHeard = &Label(screen, std::move(heardName), {400, y + 30, 0}, kSmallFont);
  debugTone.tHeard->SetColour(kDim);
  debugTone.tHeard->GetElement().size = {260, 52};
  debugTone.thisKeyIdx = keyIdx;
  debugTone.thisGM = live;
  if (tone) {
    slider.SetTravel(Slider::Travel::LogarithmicFromMax);
    Element& swatch = Box(screen, Indexed("toneSwatch", keyIdx), {-470, y, 0}, {90, 90});
    debugTone.swatch = &swatch.Add<Image>(Colour{1, 1, 1, 1}, Image::Shape::RoundedRectangle);
  } else {
    debugTone.waveName = [](int style) {
      return style >= 0 && style < 4 ? Localized(text_keys::kWaveNames[static_cast<std::size_t>(style)])
                                     : std::to_string(style);
    };
  }
  slider.onValueChanged = [&debugTone](float) { debugTone.ValueChange(); };
  slider.onReleased = [&debugTone] { debugTone.Released(); };
  return debugTone;
}

// An on/off setting: its heading, the two indicators (entry 0 frames "off", entry 1 frames "on") and the two
// controls, which store the choice through `set` and then show it.
template <typename Script>
Script& SwitchRow(Element& screen, const std::string& name, float y, std::string_view headingKey,
                  const std::string& stateField, const std::string& operation, void (Script::*set)(bool)) {
  Element& row = Box(screen, name, {0, y, 0}, {1000, 120});
  auto& script = row.Add<Script>();
  Caption(row, name + "_heading", {-250, 0, 0}, kBodyFont, headingKey).GetElement().size = {480, 130};
  const std::array<float, 2> x{150.0f, 395.0f};
  for (int state = 0; state < 2; ++state) {
    Element& frame =
        Box(row, Indexed(stateField.c_str(), state), {x[static_cast<std::size_t>(state)], 0, 0}, {238, 114});
    frame.Add<Image>(kChosen, Image::Shape::RoundedRectangle);
    script.goState[static_cast<std::size_t>(state)] = &frame;
  }
  const std::array<const char*, 2> suffix{"_Off", "_On"};
  for (int state = 0; state < 2; ++state) {
    const bool on = state == 1;
    CaptionButton(
        row, name + suffix[static_cast<std::size_t>(state)], {x[static_cast<std::size_t>(state)], 0, 0},
        {226, 100}, on ? text_keys::kSettingOn : text_keys::kSettingOff, operation, std::to_string(state),
        [&script, set, on] {
          (script.*set)(on);
          script.LoadState();
        },
        kSmallFont);
  }
  return script;
}

Slider& DialogSlider(Element& dialog, const std::string& name, float y, std::string_view key, float max,
                     ColourPicker& picker) {
  Caption(dialog, name + "_caption", {0, y - 80, 0}, kSmallFont, key);
  return SliderControl(
      dialog, name, {0, y, 0}, 0.0f, max, [&picker] { picker.EditFromSliders(); }, false);
}

// The colour picker: an always-active host with the dialog's visible form, hidden until it opens.
void BuildColourPicker(Element& screen) {
  Element& host = Box(screen, "colourPicker", {}, {0, 0});
  auto& picker = host.Add<ColourPicker>();
  // Over the whole screen and opaque, so that nothing behind it reads through or takes a touch.
  Element& dialog = Box(host, "colourDialog", {0, 0, 0}, {kScreenWidth, kScreenHeight});
  dialog.Add<Image>(kBackground);
  // No taller than a landscape screen shows at the scale its texts need (the page sets it to fit the height).
  Box(dialog, "colourDialogPanel", {0, -20, 0}, {1000, 1200})
      .Add<Image>(kPanel, Image::Shape::RoundedRectangle);
  picker.dialog = &dialog;
  picker.title = &Label(dialog, "txtColourTitle", {0, -530, 0}, kTitleFont);
  // Half light, half dark behind the swatch, so that its transparency shows.
  Box(dialog, "colourBackdropLight", {-100, -380, 0}, {200, 160}).Add<Image>(Colour{1, 1, 1, 1});
  Box(dialog, "colourBackdropDark", {100, -380, 0}, {200, 160}).Add<Image>(Colour{0, 0, 0, 1});
  picker.swatch = &Box(dialog, "colourSwatch", {0, -380, 0}, {400, 160}).Add<Image>();
  picker.sldHue = &DialogSlider(dialog, "sldHue", -170.0f, text_keys::kHue, 360.0f, picker);
  // The hue scale around the colour circle, red to red.
  for (int step = 0; step <= 6; ++step)
    picker.sldHue->trackColours.push_back(FromHsv({60.0f * static_cast<float>(step), 1.0f, 1.0f}, 1.0f));
  picker.sldSaturation = &DialogSlider(dialog, "sldSaturation", 0.0f, text_keys::kSaturation, 1.0f, picker);
  picker.sldValue = &DialogSlider(dialog, "sldValue", 170.0f, text_keys::kBrightness, 1.0f, picker);
  Element& alpha = Box(dialog, "alphaControl", {}, {1000, 240});
  picker.sldAlpha = &DialogSlider(alpha, "sldAlpha", 340.0f, text_keys::kOpacity, 1.0f, picker);
  picker.alphaControl = &alpha;
  CaptionButton(dialog, "btnColourDone", {-230, 485, 0}, {400, 130}, text_keys::kDone, "ColourDialogDone",
                [&picker] { picker.Done(); });
  Element& cancel = CaptionButton(dialog, "btnColourCancel", {230, 485, 0}, {400, 130}, text_keys::kCancel,
                                  "ColourDialogCancel", [&picker] { picker.Cancel(); });
  // Over its screen while open; the back key cancels the edit.
  dialog.Add<ScreenLayer>().back = cancel.Get<Control>();
  dialog.SetActive(false);
}

}  // namespace

Element& BuildSoundScreen(Element& parent, GameManager& gm) {
  Element& screen = Screen(parent, "screen_Sound", text_keys::kSound);
  ToneSettingsView live{&gm.keyFrequency, &gm.waveStyle, [&gm](int key) { gm.PlayKey(key); }, {}};
  for (std::size_t k = 0; k < 4; ++k)
    live.keyImage[k] = gm.gameButtons[k] != nullptr ? gm.gameButtons[k]->Get<Image>() : nullptr;

  // Readings from the synthesiser's shortest half-cycle up to a third of the key tone's length: the third
  // half-cycle still starts its middle before the tone ends, so every tone keeps at least two half-cycles.
  const float minReading = kMinHalfCycle_sec * DebugTone::kReadingPerSecond;
  const float maxReading = gm.keySoundLength / 3.0f * DebugTone::kReadingPerSecond;
  Caption(screen, "txtTonesHeading", {0, -690, 0}, kHeadingFont, text_keys::kButtonTones);
  std::vector<DebugTone*> sliders;
  sliders.reserve(4);
  for (int k = 0; k < 4; ++k) {
    sliders.push_back(&ToneSlider(screen, Indexed("sldTone", k), Indexed("txtTone", k),
                                  Indexed("txtTonePitch", k), -580.0f + 125.0f * static_cast<float>(k),
                                  minReading, maxReading, false, k, live));
  }
  // Far enough below the last tone's labels to read as the heading of what follows (a landscape page keeps a
  // heading with what it heads).
  Caption(screen, "txtWaveHeading", {0, -70, 0}, kHeadingFont, text_keys::kWaveShape);
  sliders.push_back(&ToneSlider(screen, "sldWaveStyle", "txtWaveStyle", "txtWaveName", 30.0f, 0.0f, 3.0f,
                                true, DebugTone::kWaveStyleIdx, live));

  SwitchRow<SoundDecayScript>(screen, "soundDecay", 180.0f, text_keys::kToneDecay, "goDecayState",
                              "SetSoundDecay", &SoundDecayScript::SetSoundDecay);
  SwitchRow<VibrationScript>(screen, "vibration", 320.0f, text_keys::kVibration, "goVibrationState",
                             "SetVibration", &VibrationScript::SetVibration);

  // The reset refreshes the controller and the indicators itself; the sliders on screen follow it here.
  // Clear of the Close below it by a pop-up's height, so that one has a place to rest here.
  CaptionButton(screen, "btnResetSounds", {0, 470, 0}, {700, 130}, text_keys::kResetSounds, "ResetSounds",
                [sliders] {
                  PlayerPreferences::Instance->ResetSounds();
                  for (DebugTone* slider : sliders)
                    slider->ShowCurrentValue();
                });
  return screen;
}

Element& BuildColoursScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Colors", text_keys::kColours);
  auto& manager = screen.Add<ColorManager>();
  Caption(screen, "txtColourHint", {0, -715, 0}, kSmallFont, text_keys::kColourHint);

  // The four buttons as the board places them (0 top left, 1 top right, 2 bottom left, 3 bottom right); a tap
  // opens the colour picker for that button.
  Element& board = Box(screen, "colorBoard", {0, -415, 0}, {520, 520});
  auto& symbols = board.Add<KeySymbols>();
  const std::array<Image::Shape, 4> shape{Image::Shape::QuarterTopLeft, Image::Shape::QuarterTopRight,
                                          Image::Shape::QuarterBottomLeft, Image::Shape::QuarterBottomRight};
  constexpr float kSymbolSize = 80.0f;
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Vec3 at{k % 2 == 0 ? -130.0f : 130.0f, k < 2 ? -130.0f : 130.0f, 0};
    Element& button = Box(board, Indexed("colorButtons", k), at, {250, 250});
    button.Add<Image>(PlayerPreferences::kFirstRunColor[i], shape[i]);
    button.Add<Control>(
        "ChangeColor", [&manager, k] { manager.ChangeColor(k); }, std::function<void()>{}, std::to_string(k));
    symbols.symbols[i].push_back(&Symbol(button, kSymbolSize));
    symbols.symbols[i].push_back(&Symbol(PressedLook(button), kSymbolSize));
    manager.gameButtons[i] = &button;
  }
  // A symbol on every button besides its colour, here and on the board.
  SwitchRow<ButtonSymbolsScript>(screen, "buttonSymbols", -95.0f, text_keys::kButtonSymbols,
                                 "goButtonSymbolsState", "SetButtonSymbols",
                                 &ButtonSymbolsScript::SetButtonSymbols);

  // The palettes: tapping one recolours all four buttons at once.
  Caption(screen, "txtPalettesHeading", {0, 15, 0}, kHeadingFont, text_keys::kPalettes);
  for (int p = 0; p < static_cast<int>(kPalettes.size()); ++p) {
    const auto pi = static_cast<std::size_t>(p);
    Element& row =
        Box(screen, Indexed("palette", p), {0, 110.0f + 118.0f * static_cast<float>(p), 0}, {1000, 112});
    row.Add<Image>(kControl, Image::Shape::RoundedRectangle);
    auto& preset = row.Add<ColorsPreset>();
    row.Add<Control>(
        "ChageColor", [&preset] { preset.ChageColor(); }, std::function<void()>{}, std::to_string(p));
    PressedLook(row);
    // Two lines where a name needs them.
    Caption(row, row.Name() + "_name", {-240, 0, 0}, kSmallFont, text_keys::kPaletteNames[pi])
        .GetElement()
        .size = {480, 100};
    for (int k = 0; k < 4; ++k) {
      const auto i = static_cast<std::size_t>(k);
      Element& swatch = Box(row, row.Name() + Indexed("_swatch", k),
                            {80.0f + 105.0f * static_cast<float>(k), 0, 0}, {95, 80});
      swatch.Add<Image>(kPalettes[pi][i], Image::Shape::RoundedRectangle);
      preset.gameButtons[i] = &swatch;
    }
  }

  CaptionButton(screen, "btnResetColors", {0, 630, 0}, {700, 130}, text_keys::kResetColours, "ResetColors",
                [] { PlayerPreferences::Instance->ResetColors(); });
  BuildColourPicker(screen);
  return screen;
}

}  // namespace vorlune
