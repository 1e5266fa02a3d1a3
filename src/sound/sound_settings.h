// The sound setting controls: a slider bound to one key's tone parameter or to the wave style, and the on/off
// settings of tone decay and vibration with their indicators.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/components.h"
#include "platform/element.h"
#include "prefs/player_preferences.h"

namespace vorlune {

// The live tone settings that the key tones are rendered from: the game controller's `keyFrequency` (seconds
// per half-cycle, per key) and `waveStyle`. The sound controls edit them in place, so the next tone uses the
// new value; the layout points both at the controller's fields.
// `playKey` sounds a key's tone as the game does, `keyImage` are the game buttons' faces (their colours).
struct ToneSettingsView {
  std::array<float, 4>* keyFrequency = nullptr;
  int* waveStyle = nullptr;
  std::function<void(int)> playKey;
  std::array<const Image*, 4> keyImage{};
};

// One slider of the sound settings. For keys 0 to 3 the slider's value is the key's tone parameter × 100000
// on a travel that is logarithmic in pitch (the same steps for every octave); beside it a swatch shows the
// button's colour. Index 4 sets the wave style, its value the style's number. The slider's label reads its
// value in decimal (138.591, 1); a second label beside it says what that sounds as: the pitch in hertz
// ("361 Hz") or the wave's name ("Square"). Letting go of the slider plays the key's tone once (key 0's for
// the wave style).
class DebugTone : public ComponentOf<DebugTone> {
 public:
  static constexpr int kWaveStyleIdx = 4;
  static constexpr float kReadingPerSecond = 100000.0f;

  // Configured by the layout.
  Slider* thisSlider = nullptr;
  TextLabel* thisText = nullptr;  // the slider's value in decimal
  int thisKeyIdx = 0;
  ToneSettingsView thisGM;
  TextLabel* tHeard = nullptr;               // what the value sounds as: its pitch or wave name (may be none)
  Image* swatch = nullptr;                   // for keys 0 to 3: shows the button's colour (may be none)
  std::function<std::string(int)> waveName;  // the name of a wave style in the current language

  // The player moved the slider: applies, shows and stores the value; asks for achievement_sound_freak.
  void ValueChange();
  // The player let go of the slider: the key's tone sounds once with the setting as it now is.
  void Released();
  // Puts the live value on the slider, the label and the swatch, storing nothing (on activation and after a
  // reset).
  void ShowCurrentValue();

  // A tone parameter's pitch as tHeard shows it: whole hertz ("361 Hz").
  static std::string PitchText(float halfCycle_sec);
  // The heard pitch of a tone parameter (a half-cycle in seconds): 1 / (2 × half-cycle) hertz.
  static float PitchOf(float halfCycle_sec) { return 1.0f / (2.0f * halfCycle_sec); }

 protected:
  void OnEnable() override;

 private:
  void ShowValue();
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
