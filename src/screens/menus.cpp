/*
 * Refreshes the menu screens' texts and controls from stored preferences and platform services as
 * their components are enabled. Nothing here polls for changes, so a value that changes while its
 * screen stays open shows at the next enabling. PlayerPreferences::Instance must be set before the
 * components that read it are enabled.
 */
#include "screens/menus.h"

#include <string>

#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

void LoadModeSelection::OnEnable() {
  // The stored number is an index into tglModes: 2 switches on the third toggle, so the order of
  // the toggles must match the stored numbers.
  const int mode = PlayerPreferences::Instance->GameMode();
  // A stored mode outside the toggles switches none on.
  if (mode >= 0 && static_cast<std::size_t>(mode) < tglModes.size())
    tglModes[static_cast<std::size_t>(mode)]->SetOn(true);
}

void MenuScreen::OnEnable() {
  PlayerPreferences::Instance->DebugLogEvent("MenuScreen.OnEnabled triggered");
  if (btnInstall != nullptr) btnInstall->SetActive(GetScene().Services().app.CanInstall());
}

void MenuScreen::InstallGame() {
  GetScene().Services().app.Install();
  // Lasts until the menu is next enabled, when CanInstall() decides again.
  if (btnInstall != nullptr) btnInstall->SetActive(false);
}

void HighScoreScreen::OnEnable() {
  const PlayerPreferences& p = *PlayerPreferences::Instance;
  // Each label must be wired before the screen opens, as the loop writes to it without a null
  // check.
  const std::pair<TextLabel*, int> rows[] = {
      {tClassicHS, p.HighScore_Classic()},         {tChallengeHS_1, p.HighScore_Challenge_1()},
      {tChallengeHS_2, p.HighScore_Challenge_2()}, {tChallengeHS_3, p.HighScore_Challenge_3()},
      {tChallengeHS_4, p.HighScore_Challenge_4()}, {tShiftHS_CW, p.HighScore_Shift_CW()},
      {tShiftHS_CCW, p.HighScore_Shift_CCW()},     {tShiftHS_R, p.HighScore_Shift_R()},
      {tReverseHS, p.HighScore_Reverse()},         {tSpeedHS, p.HighScore_Speed()}};
  for (const auto& [label, record] : rows)
    label->SetText(LocalizedCount(record, "Iterations"));
}

void GetVersion::OnEnable() {
  if (auto* label = GetElement().Get<TextLabel>()) label->SetText("v" + GetScene().Services().app.Version());
}

void DataFolderLabel::OnEnable() {
  if (auto* label = GetElement().Get<TextLabel>()) {
    const std::string folder = GetScene().Services().app.DataFolder();
    label->SetText(folder.empty() ? "-" : folder);
  }
}

}  // namespace vorlune
