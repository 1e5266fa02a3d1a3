// Lifecycle, event wiring and the controller's small operations.
#include "game/game_manager.h"

#include <algorithm>
#include <cassert>

#include "game/keypress_manager.h"
#include "game/start_message.h"
#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "services/analytics.h"
#include "services/gps_manager.h"

namespace vorlune {

void GameManager::Awake() {
  // The layout wires every field; a missing one is a programming error.
  const auto wired = [](const auto& elements) {
    return std::all_of(elements.begin(), elements.end(), [](const Element* e) { return e != nullptr; });
  };
  assert(panel_Menu && centerButton && center_Game && startMessage && startMessage->Get<StartMessage>());
  assert(tLastScore && tGameMode && tPlayerTurn && asAudioSource && !tIterationNumber.empty());
  assert(wired(gameButtons) && wired(buttonShade) && wired(centerPlayData));
  assert(
      std::all_of(gameButtons.begin(), gameButtons.end(), [](const Element* e) { return e->Get<Image>(); }));
  (void)wired;
}

void GameManager::OnEnable() {
  KeypressManager::Button_Pressed_Center.Subscribe(Delegate<>::Bind<&GameManager::StartButtonPressed>(this));
  KeypressManager::Button_2Click_Center.Subscribe(Delegate<>::Bind<&GameManager::MenuButtonPressed>(this));
  StartMessage::StartGameSignal.Subscribe(Delegate<>::Bind<&GameManager::StartGame>(this));
  KeypressManager::Button_Pressed.Subscribe(Delegate<int>::Bind<&GameManager::ButtonPressed>(this));
  LoadPlayerPreferences();
}

void GameManager::OnDisable() {
  KeypressManager::Button_Pressed_Center.Unsubscribe(
      Delegate<>::Bind<&GameManager::StartButtonPressed>(this));
  KeypressManager::Button_2Click_Center.Unsubscribe(Delegate<>::Bind<&GameManager::MenuButtonPressed>(this));
  StartMessage::StartGameSignal.Unsubscribe(Delegate<>::Bind<&GameManager::StartGame>(this));
  KeypressManager::Button_Pressed.Unsubscribe(Delegate<int>::Bind<&GameManager::ButtonPressed>(this));
}

void GameManager::Start() {
  centerButton->SetActive(true);
  center_Game->SetActive(false);
  tLastScore->SetText("");

  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  if (!prefs.FirstGameplayTick()) {
    ChangeGameLanguage(GetDeviceLanguage());
    prefs.SetFirstGameplayTick(true);
  }

  StartSequence(PlayWelcomeSound("2301", 0.05f, 0.05f, 0.05f));
}

void GameManager::LoadPlayerPreferences() {
  const PlayerPreferences& prefs = *PlayerPreferences::Instance;
  for (int n = 0; n < 4; ++n) {
    keyColor[static_cast<std::size_t>(n)] = prefs.Button_Color(n);
    keyFrequency[static_cast<std::size_t>(n)] = prefs.Button_Frequency(n);
  }
  waveStyle = prefs.SoundWaveStyle();
  gameMode = prefs.GameMode();
  for (int n = 0; n < 4; ++n)
    ApplyButtonColour(n, keyColor[static_cast<std::size_t>(n)]);
}

void GameManager::ApplyButtonColour(int key, const Colour& colour) {
  if (key < 0 || key >= 4) return;
  const auto k = static_cast<std::size_t>(key);
  keyColor[k] = colour;
  // A running Shift engine has moved the colours and puts buttonStartingColors back when the game ends.
  const bool shifted = gameMode == Shift && !gameOver && !gameSequence.empty();
  if (shifted) {
    buttonStartingColors[k] = colour;
  } else {
    SetButtonColour(key, colour);
  }
}

void GameManager::StartButtonPressed() {
  // A start counts only while the start button is shown (Idle). A tap during a game, its countdown or Tune
  // play would otherwise start a second engine over the running one.
  if (!centerButton->ActiveSelf()) return;

  centerButton->SetActive(false);
  center_Game->SetActive(true);
  SetMenuOptionsEnabled(false);

  gameSequence.clear();
  gameOver = false;
  timerUp = false;
  thisSequenceStep = 1;
  SetIterationNumberText("0");
  tGameMode->SetText(Localized("P.GameMode") + GetGameMode());

  const bool plain = gameMode == Classic || gameMode == Shift || gameMode == Reverse || gameMode == Speed;
  centerPlayData[0]->SetActive(plain);
  centerPlayData[1]->SetActive(gameMode == Challenge);
  centerPlayData[2]->SetActive(gameMode == Tune);

  if (analytics != nullptr) analytics->LogGameplayEvent(gameMode, playersQty, thisShiftMode);

  if (plain || gameMode == Challenge) startMessage->Get<StartMessage>()->Reset_Restart();
}

void GameManager::MenuButtonPressed() {
  // The panel opens on the current mode and options (set before it shows, so that its mode toggles find the
  // slider already in place and change nothing).
  RefreshMenu();
  panel_Menu->SetActive(true);
}

void GameManager::CloseMenuButtonPressed() {
  panel_Menu->SetActive(false);
}

void GameManager::StartGame() {
  switch (gameMode) {
    case Classic:
    case Reverse:
    case Speed:
      StartSequence(PlayGame(0));
      break;
    case Challenge:
      StartSequence(PlayGameChallenge(playersQty));
      break;
    case Shift:
      StartSequence(PlayGame(thisShiftMode));
      break;
    default:
      break;
  }
}

void GameManager::ButtonPressed(int bIDX) {
  if (!gameOver) currentKeyPressed = bIDX;
  PlayKey(bIDX);
}

void GameManager::SetIterationNumberText(const std::string& thisText) {
  for (TextLabel* label : tIterationNumber)
    label->SetText(thisText);
}

std::string GameManager::GetGameMode() const {
  return Localized("P.M" + std::to_string(gameMode + 1));
}

void GameManager::ShowPlayerTurn(int player) {
  tPlayerTurn->SetText(player >= 1 ? Localized("TurnPlayer") + std::to_string(player) : Localized("TurnCPU"));
}

int GameManager::GetNextPlayer(int thisPlayer, int totalPlayers) {
  if (thisPlayer + 1 <= totalPlayers) return thisPlayer + 1;
  return totalPlayers > 1 ? 1 : 0;
}

void GameManager::ResetSpeedTimers() {
  timer1 = timer1_sp;
  timer2 = timer2_sp;
}

void GameManager::EndTuneMode() {
  if (gameMode == Tune) {
    if (GPSManager::Instance != nullptr)
      GPSManager::Instance->UnlockAchievement(Achievement::achievement_tuner);
    PlayerPreferences::Instance->SetPlayedMode(Tune, true);
  }
  IncreasePlayCount();
  ReturnToIdle();
}

void GameManager::QuitGame() {
  GetScene().Services().app.Quit();
}

void GameManager::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const {
  asAudioSource->PlayOneShot(clip, volume);
}

}  // namespace vorlune
