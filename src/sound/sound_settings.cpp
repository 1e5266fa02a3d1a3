#include "sound/sound_settings.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "platform/scene.h"
#include "prefs/achievement_request.h"

namespace vorlune {

namespace {
void ShowState(const std::array<Element*, 2>& goState, bool on) {
  assert(goState[0] != nullptr && goState[1] != nullptr && "setting indicator not configured");
  if (goState[1] != nullptr) goState[1]->SetActive(on);
  if (goState[0] != nullptr) goState[0]->SetActive(!on);
}
}  // namespace

std::string DebugTone::ValueText(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

void DebugTone::OnEnable() {
  ShowCurrentValue();
}

void DebugTone::ShowCurrentValue() {
  assert(thisSlider != nullptr && thisText != nullptr && thisGM.keyFrequency != nullptr &&
         thisGM.waveStyle != nullptr && "DebugTone not configured");
  if (thisKeyIdx >= 0 && thisKeyIdx < 4) {
    const float parameter = (*thisGM.keyFrequency)[static_cast<std::size_t>(thisKeyIdx)];
    thisSlider->SetValueWithoutNotify(parameter * kReadingPerSecond);
  } else if (thisKeyIdx == kWaveStyleIdx) {
    thisSlider->SetValueWithoutNotify(static_cast<float>(*thisGM.waveStyle));
  } else {
    GetScene().Services().console.Error("DebugTone: slider index " + std::to_string(thisKeyIdx) +
                                        " is not 0 to 4");
    return;
  }
  thisText->SetText(ValueText(thisSlider->Value()));
}

void DebugTone::ValueChange() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  const float value = thisSlider->Value();
  if (thisKeyIdx >= 0 && thisKeyIdx < 4) {
    const float parameter = value / kReadingPerSecond;
    (*thisGM.keyFrequency)[static_cast<std::size_t>(thisKeyIdx)] = parameter;
    thisText->SetText(ValueText(value));
    prefs.SetButton_Frequency(thisKeyIdx, parameter);
  } else if (thisKeyIdx == kWaveStyleIdx) {
    *thisGM.waveStyle = static_cast<int>(std::trunc(value));
    thisText->SetText(ValueText(value));
    prefs.SetSoundWaveStyle(*thisGM.waveStyle);
  } else {
    GetScene().Services().console.Error("DebugTone: slider index " + std::to_string(thisKeyIdx) +
                                        " is not 0 to 4");
    return;
  }
  RequestAchievement(GetScene(), Achievement::achievement_sound_freak);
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

void VibrationScript::SetVibration(bool thisState) {
  PlayerPreferences::Instance->SetVibrationEnabled(thisState);
}

}  // namespace vorlune
