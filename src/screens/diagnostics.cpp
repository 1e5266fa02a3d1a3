/*
 * Copies the stored preferences and the event log into text labels on each enable, and clears two
 * groups of stored flags on request. Each method looks up PlayerPreferences::Instance afresh and
 * does without it when null. The resets do not refill the labels.
 */
#include "screens/diagnostics.h"

#include <cstdio>

#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "prefs/service_ids.h"

namespace vorlune {

std::string DebugScreen::ColourText(const Colour& c) {
  char buf[64];
  // Opaque red gives "RGBA(1.000, 0.000, 0.000, 1.000)", 32 characters; snprintf would cut a text
  // longer than 63.
  std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r),
                static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
  return buf;
}

void DebugScreen::OnEnable() {
  if (PlayerPreferences::Instance != nullptr) {
    // Logged before loadVariables reads the log, so that whatever this adds is in the text shown.
    PlayerPreferences::Instance->DebugLogEvent("DebugScreen.OnEnabled triggered");
  }
  loadVariables();
}

void DebugScreen::loadVariables() {
  const PlayerPreferences* prefs = PlayerPreferences::Instance;
  if (prefs == nullptr) {
    GetScene().Services().console.Error("DebugScreen: no PlayerPreferences to show");
    return;
  }
  // Matched to tPrefValues by index alone: a new entry needs kPrefCount raised and its label at
  // the same position.
  const std::string values[kPrefCount] = {
      std::to_string(prefs->TotalGamesPlayed()),
      ColourText(prefs->Button_0_Color()),
      ColourText(prefs->Button_1_Color()),
      ColourText(prefs->Button_2_Color()),
      ColourText(prefs->Button_3_Color()),
      DecimalText(prefs->Button_0_Frequency()),
      DecimalText(prefs->Button_1_Frequency()),
      DecimalText(prefs->Button_2_Frequency()),
      DecimalText(prefs->Button_3_Frequency()),
      std::to_string(prefs->SoundWaveStyle()),
      BoolText(prefs->SoundDecay()),
      std::to_string(prefs->GameMode()),
      std::to_string(prefs->GameLanguage()),
      BoolText(prefs->VibrationEnabled()),
  };
  if (tPrefValues.size() < kPrefCount) {
    GetScene().Services().console.Error("DebugScreen: " + std::to_string(tPrefValues.size()) +
                                        " preference labels for 14 values; the rest are not shown");
  }
  // With 10 labels, values 0 to 9 are shown; labels beyond the fourteenth keep their text.
  for (std::size_t i = 0; i < kPrefCount && i < tPrefValues.size(); ++i) {
    if (tPrefValues[i] != nullptr) tPrefValues[i]->SetText(values[i]);
  }
  if (tDebugLog != nullptr) tDebugLog->SetText(prefs->DebugLogEvents());
  if (sldDebugLog != nullptr) sldDebugLog->SetValue(sldDebugLog->Max());
  // Set last, so it holds with or without a slider.
  if (tDebugLog != nullptr) tDebugLog->SetScroll(0.0f);
}

void DebugScreen::ResetAchievements() {
  PlayerPreferences* prefs = PlayerPreferences::Instance;
  if (prefs == nullptr) return;
  // The cast relies on the Achievement values running from 0 without gaps.
  for (std::size_t a = 0; a < kAchievementCount; ++a)
    prefs->SetAchievementState(static_cast<Achievement>(a), false);
}

void DebugScreen::ResetGameModesPlayed() {
  PlayerPreferences* prefs = PlayerPreferences::Instance;
  if (prefs == nullptr) return;
  for (int mode = 0; mode < 6; ++mode)
    prefs->SetPlayedMode(mode, false);
}

}  // namespace vorlune
