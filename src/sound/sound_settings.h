// The sound setting controls: a slider bound to one key's tone parameter or to the wave style, and the on/off
// settings of tone decay and vibration with their indicators.
#pragma once

#include <array>
#include <string>

#include "platform/components.h"
#include "platform/element.h"
#include "prefs/player_preferences.h"

namespace vorlune {

// The live tone settings that the key tones are rendered from: the game controller's `keyFrequency` (seconds
// per half-cycle, per key) and `waveStyle`. The sound controls edit them in place, so the next tone uses the
// new value; the layout points both at the controller's fields.
struct ToneSettingsView {
  std::array<float, 4>* keyFrequency = nullptr;
  int* waveStyle = nullptr;
};

// One slider of the sound settings. Keys 0 to 3 show the key's tone parameter × 100000 (a reading x sounds
// at 50000 / x hertz); index 4 shows the wave style.
class DebugTone : public ComponentOf<DebugTone> {
 public:
  static constexpr int kWaveStyleIdx = 4;
  static constexpr float kReadingPerSecond = 100000.0f;

  // Configured by the layout.
  Slider* thisSlider = nullptr;
  TextLabel* thisText = nullptr;
  int thisKeyIdx = 0;
  ToneSettingsView thisGM;

  // The player moved the slider: applies, shows and stores the value; asks for achievement_sound_freak.
  void ValueChange();
  // Puts the live value on the slider and the label, storing nothing (on activation and after a reset).
  void ShowCurrentValue();

  // A slider value as the label shows it: the default text of a 32-bit float (seven significant digits).
  static std::string ValueText(float value);

 protected:
  void OnEnable() override;
};

// The tone-decay setting. goState[0] shows while it is off, goState[1] while it is on.
class SoundDecayScript : public ComponentOf<SoundDecayScript>, public SoundDecayIndicator {
 public:
  std::array<Element*, 2> goState{};

  // Shows the indicator of the stored SoundDecay.
  void LoadState() override;
  // Stores SoundDecay and asks for achievement_sound_freak; the indicators change at the next LoadState.
  void SetSoundDecay(bool thisState);

 protected:
  void OnEnable() override { LoadState(); }
};

// The vibration setting. goState[0] shows while it is off, goState[1] while it is on.
class VibrationScript : public ComponentOf<VibrationScript>, public VibrationIndicator {
 public:
  std::array<Element*, 2> goState{};

  // Shows the indicator of the stored VibrationEnabled.
  void LoadState() override;
  // Stores VibrationEnabled; the indicators change at the next LoadState.
  void SetVibration(bool thisState);

 protected:
  void OnEnable() override { LoadState(); }
};

}  // namespace vorlune
