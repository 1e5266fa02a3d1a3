/*
 * Connects the sound setting controls to the live tone values and the stored preferences. A slider
 * move runs from the slider to the live value, then to the preferences, the labels and an
 * achievement request; showing the current value runs the other way, from the live value to the
 * slider. The on/off settings keep no state of their own and read the preferences each time they
 * load. The layout's pointers must be set before a control is enabled, since enabling it shows its
 * value at once.
 */
#include "sound/sound_settings.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "platform/scene.h"
#include "prefs/achievement_request.h"
#include "sound/tone_synth.h"

namespace vorlune {

static_assert(static_cast<int>(WaveStyle::Noise) + 1 == PlayerPreferences::kWaveStyleCount,
              "the preferences accept the wave styles the synthesiser renders");
static_assert(kMinHalfCycle_sec < PlayerPreferences::kMaxFrequency_sec,
              "the preferences accept every half-cycle the tone sliders reach");

namespace {
// The indicators are ordered off, then on, and one call sets both. The null checks still matter
// where NDEBUG removes the assert.
void ShowState(const std::array<Element*, 2>& goState, bool on) {
  assert(goState[0] != nullptr && goState[1] != nullptr && "setting indicator not configured");
  if (goState[1] != nullptr) goState[1]->SetActive(on);
  if (goState[0] != nullptr) goState[0]->SetActive(!on);
}
}  // namespace

std::string DebugTone::PitchText(float halfCycle_sec) {
  // Written as a negation so that NaN is caught along with zero and negative values, before the
  // division.
  if (!(halfCycle_sec > 0.0f)) return "- Hz";
  char buf[32];
  // For example, 0.00138591 s gives 1 / 0.00277182 = 360.77, shown as "361 Hz".
  std::snprintf(buf, sizeof buf, "%.0f Hz", static_cast<double>(PitchOf(halfCycle_sec)));
  return buf;
}

void DebugTone::OnEnable() {
  ShowCurrentValue();
}

void DebugTone::ShowCurrentValue() {
  assert(thisSlider != nullptr && thisText != nullptr && thisGM.keyFrequency != nullptr &&
         thisGM.waveStyle != nullptr && "DebugTone not configured");
  if (thisKeyIdx >= 0 && thisKeyIdx < 4) {
    const auto k = static_cast<std::size_t>(thisKeyIdx);
    // Set without notifying, so that merely showing a value does not count as a move by the
    // player.
    thisSlider->SetValueWithoutNotify((*thisGM.keyFrequency)[k] * kReadingPerSecond);
    if (swatch != nullptr && thisGM.keyImage[k] != nullptr)
      swatch->SetColour(thisGM.keyImage[k]->GetColour());
  } else if (thisKeyIdx == kWaveStyleIdx) {
    thisSlider->SetValueWithoutNotify(static_cast<float>(*thisGM.waveStyle));
  } else {
    GetScene().Services().console.Error("DebugTone: slider index " + std::to_string(thisKeyIdx) +
                                        " is not 0 to 4");
    return;
  }
  ShowValue();
}

void DebugTone::ShowValue() {
  // As the slider now holds it, within its range.
  const float value = thisSlider->Value();
  thisText->SetText(DecimalText(value));
  if (tHeard == nullptr) return;
  if (thisKeyIdx == kWaveStyleIdx) {
    // Truncates as ValueChange does, so the name shown matches the style applied: 2.9 gives style
    // 2 in both.
    const int style = static_cast<int>(std::trunc(value));
    tHeard->SetText(waveName ? waveName(style) : std::to_string(style));
  } else {
    // Back from the slider's reading to seconds: 138.591 becomes 0.00138591.
    tHeard->SetText(PitchText(value / kReadingPerSecond));
  }
}

void DebugTone::ValueChange() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  const float value = thisSlider->Value();
  if (thisKeyIdx >= 0 && thisKeyIdx < 4) {
    const float parameter = value / kReadingPerSecond;
    (*thisGM.keyFrequency)[static_cast<std::size_t>(thisKeyIdx)] = parameter;
    prefs.SetButton_Frequency(thisKeyIdx, parameter);
  } else if (thisKeyIdx == kWaveStyleIdx) {
    *thisGM.waveStyle = static_cast<int>(std::trunc(value));
    prefs.SetSoundWaveStyle(*thisGM.waveStyle);
  } else {
    // A wrong index leaves the live values, preferences and labels as they were and requests no
    // achievement.
    GetScene().Services().console.Error("DebugTone: slider index " + std::to_string(thisKeyIdx) +
                                        " is not 0 to 4");
    return;
  }
  ShowValue();
  RequestAchievement(GetScene(), Achievement::achievement_sound_freak);
}

// Passes only the key's index, so the tone depends on ValueChange having already written the live
// setting. Without a playKey, or with another index, it stays silent.
void DebugTone::Released() {
  if (!thisGM.playKey) return;
  if (thisKeyIdx >= 0 && thisKeyIdx < 4) {
    thisGM.playKey(thisKeyIdx);
  } else if (thisKeyIdx == kWaveStyleIdx) {
    thisGM.playKey(0);
  }
}

void SoundDecayScript::LoadState() {
  ShowState(goState, PlayerPreferences::Instance->SoundDecay());
}

void SoundDecayScript::SetSoundDecay(bool thisState) {
  PlayerPreferences::Instance->SetSoundDecay(thisState);
  RequestAchievement(GetScene(), Achievement::achievement_sound_freak);
}

void VibrationScript::LoadState() {
  ShowState(goState, PlayerPreferences::Instance->VibrationEnabled());
}

// Unlike SetSoundDecay, this requests no achievement.
void VibrationScript::SetVibration(bool thisState) {
  PlayerPreferences::Instance->SetVibrationEnabled(thisState);
}

}  // namespace vorlune
