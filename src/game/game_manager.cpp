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

static_assert(GameManager::Speed + 1 == PlayerPreferences::kGameModeCount,
              "the preferences accept the modes the controller plays");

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
  tGameMode->GetElement().SetActive(false);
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
  // A mode no engine plays would hide the start control, start nothing and lock the mode controls.
  if (gameMode < Classic || gameMode > Speed) {
    GetScene().Services().console.Error("StartButtonPressed: game mode " + std::to_string(gameMode) +
                                        " is not 0 to 5; no game starts");
    return;
  }

  centerButton->SetActive(false);
  center_Game->SetActive(true);
  tGameMode->GetElement().SetActive(true);
  SetMenuOptionsEnabled(false);
  if (goEndGame != nullptr) goEndGame->SetActive(true);
  // The last game's card goes; its score line stays until this game ends (or the scene starts again).
  HideGameOver();
  lostKey_ = -1;
  lostByTimeOut_ = false;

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
      engine_ = StartSequence(PlayGame(0));
      break;
    case Challenge:
      engine_ = StartSequence(PlayGameChallenge(playersQty));
      break;
    case Shift:
      engine_ = StartSequence(PlayGame(thisShiftMode));
      break;
    default:
      break;
  }
}

void GameManager::ButtonPressed(int bIDX) {
  if (!gameOver) currentKeyPressed = bIDX;
  // After a lost game the card lies over the board: a game button pressed through it sounds as ever and puts
  // the card away, so the whole board is there for the next press. (While the lost key still lights, before
  // the card shows, a press only sounds.)
  if (gameOver && gameOverCard != nullptr && gameOverCard->Shown()) gameOverCard->Hide();
  PlayKey(bIDX);
}

void GameManager::SetIterationNumberText(const std::string& thisText) {
  for (TextLabel* label : tIterationNumber)
    label->SetText(thisText);
}

std::string GameManager::GetGameMode() const {
  return Localized("P.M" + std::to_string(static_cast<long long>(gameMode) + 1));
}

void GameManager::ShowPlayerTurn(int player) {
  turnPlayer_ = player;
  tPlayerTurn->SetText(player >= 1 ? Localized("TurnPlayer") + std::to_string(player) : Localized("TurnCPU"));
}

void GameManager::ShowTurnHint(TurnHint hint, int player) {
  hint_ = hint;
  hintPlayer_ = player;
  if (tTurnHint == nullptr) return;
  const std::string who = Localized("TurnPlayer") + std::to_string(player);
  switch (hint) {
    case TurnHint::Repeat:
      tTurnHint->SetText(WithArgument(Localized("Hint.Repeat"), who));
      break;
    case TurnHint::Add:
      tTurnHint->SetText(WithArgument(Localized("Hint.Add"), who));
      break;
    case TurnHint::Computer:
      tTurnHint->SetText(Localized("Hint.Computer"));
      break;
    case TurnHint::None:
      tTurnHint->SetText("");
      break;
  }
}

void GameManager::RefreshGameTexts() {
  if (!Idle()) tGameMode->SetText(Localized("P.GameMode") + GetGameMode());
  if (turnPlayer_ >= 0) ShowPlayerTurn(turnPlayer_);
  ShowTurnHint(hint_, hintPlayer_);
  ShowLastScore();
  if (gameOverCard != nullptr) gameOverCard->Retranslate();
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
  // Only Tune play ends here. Anywhere else it would put the idle screen back over a running countdown or
  // engine, and the next start would run a second engine beside it.
  if (gameMode != Tune || Idle()) {
    GetScene().Services().console.Info("EndTuneMode: no Tune play runs; nothing to end");
    return;
  }
  const auto together = PlayerPreferences::Instance->WritesTogether();
  if (GPSManager::Instance != nullptr)
    GPSManager::Instance->UnlockAchievement(Achievement::achievement_tuner);
  PlayerPreferences::Instance->SetPlayedMode(Tune, true);
  IncreasePlayCount();
  ReturnToIdle();
}

void GameManager::EndGame() {
  if (Idle()) return;
  CloseMenuButtonPressed();
  if (gameMode == Tune) {
    EndTuneMode();
    return;
  }
  // Whatever runs of the game stops first: the countdown (so that no engine starts after it), or the
  // engine with its answer timer and any key it has lit.
  auto* countdown = startMessage->Get<StartMessage>();
  if (!countdown->AnimationEnded()) {
    countdown->Stop();
    // No engine has captured the colours yet; the end's Shift restore puts back these.
    for (int n = 0; n < 4; ++n)
      buttonStartingColors[static_cast<std::size_t>(n)] = ButtonColour(n);
  }
  StopSequence(engine_);
  StopSequence(WaitingTimer);
  awaitedKey_ = -1;
  for (Element* shade : buttonShade)
    shade->SetActive(false);
  gameOver = true;
  lostKey_ = -1;
  lostByTimeOut_ = false;
  endedByPlayer_ = true;
  GameEnded();
  endedByPlayer_ = false;
}

void GameManager::AskQuitGame() {
  if (goQuitQuestion != nullptr) goQuitQuestion->SetActive(true);
}

void GameManager::CancelQuitGame() {
  if (goQuitQuestion != nullptr) goQuitQuestion->SetActive(false);
}

void GameManager::QuitGame() {
  GetScene().Services().app.Quit();
}

void GameManager::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const {
  asAudioSource->PlayOneShot(clip, volume);
}

bool NoGameRunning(const Scene& scene) {
  const GameManager* game = scene.FirstActive<GameManager>();
  return game == nullptr || game->gameOver;
}

}  // namespace vorlune
