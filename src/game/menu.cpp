// The mode and option menus: the mode slider with the six mode names, and the player and shift-direction
// sliders.
#include <string>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

namespace {
// A slider's value as a whole number, truncated toward zero.
int Whole(const Slider& slider) {
  return static_cast<int>(slider.Value());
}
}  // namespace

void GameManager::ChangePlayers() {
  if (!Idle()) return;
  playersQty = Whole(*sldPlayers);
  ShowPlayers();
}

void GameManager::ShowPlayers() {
  txtPlayers->SetText(playersQty == 1 ? Localized("PlayerCPU")
                                      : std::to_string(playersQty) + " " + Localized("Players"));
}

void GameManager::ChangeShiftMode() {
  if (!Idle()) return;
  thisShiftMode = Whole(*sldShift);
  ShowShiftMode(sldShift->Value());
}

void GameManager::ShowShiftMode(float direction) {
  const char* key = direction == 1.0f   ? "Shift.CW"
                    : direction == 2.0f ? "Shift.CCW"
                    : direction == 3.0f ? "Shift.R"
                                        : nullptr;
  if (key != nullptr) txtShiftMode->SetText(Localized(key));
}

void GameManager::ChangeGameMode_New() {
  // Changing the rules under a running game would file its score under another record.
  if (!Idle()) return;
  const int mode = Whole(*sldGameMode);
  PlayerPreferences::Instance->SetGameMode(mode);
  gameMode = mode;
  Redraw_GameMode();
}

void GameManager::Redraw_GameMode() {
  // Without notification: the redraw must not start a mode change (nor store a clamped out-of-range mode).
  sldGameMode->SetValueWithoutNotify(static_cast<float>(gameMode));
  const int last = static_cast<int>(sldGameMode->Max());
  for (int i = 0; i <= last; ++i) {
    const auto n = static_cast<std::size_t>(i);
    if (n < txtGameMode_Off.size()) txtGameMode_Off[n]->SetActive(i != gameMode);
    if (n < txtGameMode_On.size()) txtGameMode_On[n]->SetActive(i == gameMode);
    if (n < tglGameMode.size()) tglGameMode[n]->SetOnWithoutNotify(i == gameMode);
  }
  txtModeDescription->SetText(GetModeDescription());
  txtModeOptions_None->SetActive(gameMode == Classic || gameMode == Tune || gameMode == Reverse ||
                                 gameMode == Speed);
  txtModeOptions_None->Get<TextLabel>()->SetText(Localized("NoOptions"));
  sldPlayers->GetElement().SetActive(gameMode == Challenge);
  sldShift->GetElement().SetActive(gameMode == Shift);
}

std::string GameManager::GetModeDescription() const {
  return Localized("Mode.D" + std::to_string(static_cast<long long>(gameMode) + 1));
}

void GameManager::RefreshMenu() {
  if (sldGameMode == nullptr) return;
  Redraw_GameMode();
  sldPlayers->SetValueWithoutNotify(static_cast<float>(playersQty));
  ShowPlayers();
  sldShift->SetValueWithoutNotify(static_cast<float>(thisShiftMode));
  ShowShiftMode(static_cast<float>(thisShiftMode));
}

void GameManager::SetMenuOptionsEnabled(bool enabled) {
  for (Slider* s : {sldGameMode, sldPlayers, sldShift}) {
    if (s != nullptr) s->SetInteractable(enabled);
  }
  for (Toggle* t : tglGameMode)
    t->SetInteractable(enabled);
}

void GameManager::ReturnToIdle() {
  centerButton->SetActive(true);
  center_Game->SetActive(false);
  tGameMode->GetElement().SetActive(false);
  SetMenuOptionsEnabled(true);
  if (goEndGame != nullptr) goEndGame->SetActive(false);
}

}  // namespace vorlune
