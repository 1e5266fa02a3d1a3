// The game controller: the hub of the game screen. It holds the state of the running game, connects itself to
// the input events and the countdown, starts games, runs the round engines and routes every game-button press
// both to the running engine and to the key tones.
//
// Its operations are grouped by concern across several files:
//   game_manager.cpp     lifecycle, event wiring, start and menu operations, small helpers
//   round_engine.cpp     PlayGame, the answer timer, Shift, Reverse and Speed rules
//   challenge_engine.cpp PlayGameChallenge
//   game_end.cpp         GameEnded, IncreasePlayCount, records and achievements
//   key_tones.cpp        PlayKey, PlayAudio, PlayWelcomeSound
//   language.cpp         ChangeGameLanguage, GetDeviceLanguage
//   milestones.cpp       CelebrateMilestone
//   menu.cpp             the mode and option menus
//   debug_mode.cpp       DebugModeEnabler, DebugModeOff
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_over_card.h"
#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"
#include "platform/event.h"
#include "platform/sequence.h"
#include "prefs/player_preferences.h"
#include "sound/tone_synth.h"

namespace vorlune {

class FirebaseInit;
class KeySymbols;
class StartMessage;

class GameManager : public ComponentOf<GameManager>, public SoundSettingsListener, public GameButtonColours {
 public:
  static inline StaticEvent<> GamesPlayedReachedSetpoint{"GamesPlayedReachedSetpoint"};
  static inline StaticEvent<> GameLanguageChanged{"GameLanguageChanged"};

  enum Mode : int { Classic = 0, Challenge = 1, Tune = 2, Shift = 3, Reverse = 4, Speed = 5 };

  // The volumes the screen's clips are played at (the clips are levelled for them): the answer clock's
  // ticks, a won round's chime (alike in every round engine) and the lost round.
  static constexpr float kClockVolume = 0.25f;
  static constexpr float kWonRoundVolume = 0.45f;
  static constexpr float kLostRoundVolume = 1.0f;

  // --- Configured by the layout ---
  Element* panel_Menu = nullptr;
  Element* centerButton = nullptr;
  Element* center_Game = nullptr;
  Element* startMessage = nullptr;
  std::vector<TextLabel*> tIterationNumber;
  TextLabel* tLastScore = nullptr;
  std::array<Element*, 4> gameButtons{};
  std::array<Element*, 4> buttonShade{};
  std::shared_ptr<const AudioClip> acLostRound, acWonRound, acClock_TIC, acClock_TOC;
  AudioOutput* asAudioSource = nullptr;
  TextLabel* tGameMode = nullptr;  // shown with center_Game, while a game runs
  std::array<Element*, 3> centerPlayData{};
  TextLabel* tPlayerTurn = nullptr;
  std::array<Colour, 4> keyColor{};
  int displayAdSetpoint = 4;
  std::array<float, 4> keyFrequency{};
  float keySoundLength = 0.15f;
  FirebaseInit* analytics = nullptr;  // where each started game is reported
  Slider* sldPlayers = nullptr;
  TextLabel* txtPlayers = nullptr;
  Slider* sldShift = nullptr;
  TextLabel* txtShiftMode = nullptr;
  Slider* sldGameMode = nullptr;
  std::vector<Element*> txtGameMode_Off, txtGameMode_On;
  std::vector<Toggle*> tglGameMode;  // the mode tiles, by mode: the one of `gameMode` is on
  TextLabel* txtModeDescription = nullptr;
  Element* txtModeOptions_None = nullptr;
  Colour cSelected{1, 1, 1, 1}, cUnselected{0.5f, 0.5f, 0.5f, 1};
  std::vector<Toggle*> tglGameLanguage;
  std::vector<TextLabel*> txtGameLanguage;
  Element* CelebrateBadge_10 = nullptr;
  Element* CelebrateBadge_14 = nullptr;
  Element* CelebrateBadge_84 = nullptr;
  Element* CelebrateBadge_SpawnParent = nullptr;
  std::vector<Element*> debugModeGO;     // shown while the debug mode is on
  GameOverCard* gameOverCard = nullptr;  // over the board once a game has ended, until the next start
  TextLabel* tTurnHint = nullptr;        // Challenge: what the player whose turn it is does now
  Element* goEndGame = nullptr;          // the menu's End game control, shown while a game runs
  KeySymbols* keySymbols = nullptr;      // the symbols on the game buttons, which go where their colours go
  Element* goQuitQuestion = nullptr;     // "Quit?" with its two answers, over the menu

  // --- State of the running game ---
  SequenceHandle WaitingTimer;
  std::string gameSequence;
  bool gameOver = true;
  bool timerUp = false;
  int thisSequenceStep = 1;
  float timer1_sp = 0.4f;
  float timer2_sp = 0.2f;
  float timer1 = 0.0f;
  float timer2 = 0.0f;
  float speedConstant = 0.015f;
  float timerMin = 0.065f;
  std::array<Colour, 4> buttonStartingColors{Colour{0, 0, 0, 0}, Colour{0, 0, 0, 0}, Colour{0, 0, 0, 0},
                                             Colour{0, 0, 0, 0}};
  int currentKeyPressed = -1;
  int waveStyle = 1;
  Curve volumeCurve, frequencyCurve;
  int playersQty = 1;
  int thisShiftMode = 1;
  int gameMode = Classic;
  bool celebrateOneShot_10 = false, celebrateOneShot_14 = false, celebrateOneShot_84 = false;

  // --- Operations ---
  void LoadPlayerPreferences();
  void StartButtonPressed();
  void MenuButtonPressed();
  void CloseMenuButtonPressed();
  void StartGame();
  void ButtonPressed(int bIDX);
  void SetIterationNumberText(const std::string& thisText);
  std::string GetGameMode() const;
  void ShowPlayerTurn(int player);
  static int GetNextPlayer(int thisPlayer, int totalPlayers);
  void ResetSpeedTimers();
  void EndTuneMode();
  // Bound to the menu's End game control: ends the running game as a loss would (through GameEnded, its
  // countdown or engine stopped first), or Tune play through EndTuneMode; nothing while idle.
  void EndGame();
  // The menu's Quit asks first: AskQuitGame shows the question, whose yes is QuitGame and whose no (or the
  // back key) CancelQuitGame.
  void AskQuitGame();
  void CancelQuitGame();
  void QuitGame();

  Sequence PlayGame(int shiftMode);
  Sequence StartWaitTimer();
  Sequence PlayGameChallenge(int players);
  static std::string ReverseGameSequence(std::string thisString);
  void ResetButtonPositions();

  void GameEnded();
  void IncreasePlayCount();

  void PlayKey(int keyIndex);
  Sequence PlayWelcomeSound(std::string keys, float noteSpacing, float shortPause, float longPause);

  void ChangeGameLanguage(int language);
  int GetDeviceLanguage() const;

  void CelebrateMilestone(int score);

  void ChangePlayers();
  void ChangeShiftMode();
  void ChangeGameMode_New();
  void Redraw_GameMode();
  std::string GetModeDescription() const;

  void DebugModeEnabler(int thisKey);
  void DebugModeOff();

  // The key the running round engine waits for, or -1 while it waits for none (for tools and tests).
  int AwaitedKey() const { return awaitedKey_; }

  // A key's colour as stored: shown on its game button at once, or, while a Shift game has the colours
  // moved, when the buttons go back at the game's end.
  void ApplyButtonColour(int key, const Colour& colour) override;

  // After the sound settings are reset: the live tone parameters and wave style.
  void ApplySoundSettings(const std::array<float, 4>& frequencies, std::int32_t style) override {
    keyFrequency = frequencies;
    waveStyle = style;
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  // The pause before a won round's chime, alike in every round engine.
  static constexpr float kPreWinPause_sec = 0.15f;

  // What the Challenge turn label's hint tells the players.
  enum class TurnHint { None, Repeat, Add, Computer };

  void PlayAudio(int index);
  // A key's clip as last rendered, with what it was rendered from (the sample rate is the game's one
  // constant); the next sounding plays it again while none of these has changed. Floats compare by their
  // bits, so a NaN parameter is kept too.
  struct KeptClip {
    std::uint32_t halfCycleBits = 0;
    std::uint32_t lengthBits = 0;
    int wave = 0;
    bool decay = false;
    std::shared_ptr<const AudioClip> clip;
  };
  std::array<KeptClip, 4> keptClips_{};
  void ShowTurnHint(TurnHint hint, int player = 0);
  // tLastScore from the last game's score and record flag; empty when no game has ended since the start.
  void ShowLastScore();
  // The texts the controller writes, written again in the current language.
  void RefreshGameTexts();
  // The record of the game's mode and options after a lost game, kept as the records table says.
  struct KeptRecord {
    int best = -1;  // the record after the game; -1 when the game has none of its own
    bool newRecord = false;
  };
  KeptRecord KeepRecord(int score);
  // The last of GameEnded, a view that nothing before it waits for: the card over the board, with the turn
  // the game was lost in (Challenge names the player), its score and its record.
  void ShowGameOverCard(int lostTurn, int score, KeptRecord record);
  // After a lost game: the expected key lights once, then the card shows.
  Sequence RevealGameOver(GameOverCard::Result result);
  void HideGameOver();
  // Idle: no game, countdown or Tune play runs, and the menu's mode and option controls work.
  bool Idle() const { return centerButton->ActiveSelf(); }
  void SetMenuOptionsEnabled(bool enabled);
  // Brings the menu's slider positions and the texts the controller writes in line with the mode and options.
  void RefreshMenu();
  void ShowPlayers();
  void ShowShiftMode(float direction);
  void ReturnToIdle();
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const;
  void ShiftColours(int shiftMode, std::array<Colour, 4>& buttonColors);
  // The steps the round engines share, awaited as child sequences.
  struct FlashTiming {
    float flash_sec;  // how long a key is lit
    float gap_sec;    // and dark before the next one
  };
  // Lights and sounds every key of the sequence in turn, `nextKey` giving each key's timing just before it.
  Sequence PlayBack(std::function<FlashTiming()> nextKey);
  // Which answered keys may celebrate a milestone.
  enum class Milestones { Always, InDebugMode };
  // Awaits the keys of `expected` one by one, each against the answer timer, until the last or a miss (the
  // game is then over).
  Sequence AnswerKeys(std::string expected, Milestones milestones);
  // The won round: a pause, the chime, and the next round number.
  Sequence WinRound();
  // One answered key: AwaitKey clears the press and starts the answer timer; once a press or the time-out has
  // come, AnsweredInTime stops the timer and tells whether the right key came in time (else the game is
  // over).
  void AwaitKey(int key);
  bool AnsweredInTime(int key);
  Colour ButtonColour(int key) const;
  void SetButtonColour(int key, const Colour& colour);
  int awaitedKey_ = -1;
  SequenceHandle engine_;      // the round engine of the running game
  SequenceHandle cardReveal_;  // RevealGameOver
  int flashedKey_ = -1;        // the key RevealGameOver has lit, until it goes out
  int lostKey_ = -1;           // the key awaited when the game was lost, -1 when none was
  bool lostByTimeOut_ = false;
  bool endedByPlayer_ = false;  // EndGame is ending the game
  int turnPlayer_ = -1;         // the player ShowPlayerTurn last showed; -1 before the first
  TurnHint hint_ = TurnHint::None;
  int hintPlayer_ = 0;
  struct LastScore {
    int score;
    bool newRecord;
  };
  std::optional<LastScore> lastScore_;
  std::string enteredCode;
  int codeKey = 0;
};

// No game is running: the scene has no active game screen, or its game is over. Outside a game the front ends
// let their frames rest and the store copies its log back.
bool NoGameRunning(const Scene& scene);

}  // namespace vorlune
