// The single exit of every lost game: counts it for the advertising break, puts the idle screen back, keeps
// the records, tells the score and unlocks the achievements of modes played and records held.
#include <string>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "services/gps_manager.h"

namespace vorlune {

namespace {

constexpr int kRecordAbove = 9;  // every record above this unlocks the high scorer

void Unlock(Achievement a) {
  if (GPSManager::Instance != nullptr) GPSManager::Instance->UnlockAchievement(a);
}

// The achievement that each mode's finished game unlocks (Tune's comes from EndTuneMode).
constexpr std::array<Achievement, 6> kModeAchievement{
    Achievement::achievement_classical, Achievement::achievement_challenger,
    Achievement::achievement_tuner,     Achievement::achievement_shifter,
    Achievement::achievement_reversal,  Achievement::achievement_speedster};

}  // namespace

void GameManager::GameEnded() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  prefs.DebugLogEvent("GameEnded");
  IncreasePlayCount();
  if (gameMode == Shift) ResetButtonPositions();
  SetIterationNumberText("0");
  ShowPlayerTurn(1);
  PlayOneShot(acLostRound, 1.0f);
  ReturnToIdle();
  celebrateOneShot_10 = false;
  celebrateOneShot_14 = false;
  celebrateOneShot_84 = false;

  // Records: strictly greater beats the stored one.
  const int score = thisSequenceStep - 1;
  bool newRecord = false;
  auto keep = [&](int stored, auto store, Leaderboard board) {
    if (stored >= score) return;
    store();
    if (board != Leaderboard::None && GPSManager::Instance != nullptr) {
      GPSManager::Instance->PostToLeaderboard(board, score);
    }
    newRecord = true;
  };
  switch (gameMode) {
    case Classic:
      keep(
          prefs.HighScore_Classic(), [&] { prefs.SetHighScore_Classic(score); },
          Leaderboard::leaderboard_classic_game_mode);
      break;
    case Challenge:
      if (playersQty >= 1 && playersQty <= 4) {
        keep(
            prefs.HighScore_Challenge(playersQty), [&] { prefs.SetHighScore_Challenge(playersQty, score); },
            Leaderboard::None);
      }
      break;
    case Shift:
      if (thisShiftMode >= 1 && thisShiftMode <= 3) {
        keep(
            prefs.HighScore_Shift(thisShiftMode), [&] { prefs.SetHighScore_Shift(thisShiftMode, score); },
            Leaderboard::leaderboard_shift_game_mode);
      }
      break;
    case Reverse:
      keep(
          prefs.HighScore_Reverse(), [&] { prefs.SetHighScore_Reverse(score); },
          Leaderboard::leaderboard_reverse_game_mode);
      break;
    case Speed:
      keep(
          prefs.HighScore_Speed(), [&] { prefs.SetHighScore_Speed(score); },
          Leaderboard::leaderboard_speed_game_mode);
      break;
    default:
      break;
  }
  tLastScore->SetText(Localized(newRecord ? "NewHS" : "LastScore") + std::to_string(score));
  prefs.DebugLogEvent("  mode=" + std::to_string(gameMode));

  if (gameMode >= Classic && gameMode <= Speed && gameMode != Tune) {
    Unlock(kModeAchievement[static_cast<std::size_t>(gameMode)]);
    prefs.SetPlayedMode(gameMode, true);
  }

  bool triedAll = true;
  for (int mode = 0; mode < 6; ++mode)
    triedAll = triedAll && prefs.PlayedMode(mode);
  if (triedAll) Unlock(Achievement::achievement_tried_it_all);

  bool anyChallenge = false;
  for (int players = 1; players <= 4; ++players)
    anyChallenge |= prefs.HighScore_Challenge(players) > kRecordAbove;
  bool anyShift = false;
  for (int shift = 1; shift <= 3; ++shift)
    anyShift |= prefs.HighScore_Shift(shift) > kRecordAbove;
  if (prefs.HighScore_Classic() > kRecordAbove && anyChallenge && anyShift &&
      prefs.HighScore_Reverse() > kRecordAbove && prefs.HighScore_Speed() > kRecordAbove) {
    Unlock(Achievement::achievement_high_scorer);
  }
}

void GameManager::IncreasePlayCount() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  prefs.SetTotalGamesPlayed(prefs.TotalGamesPlayed() + 1);
  if (prefs.TotalGamesPlayed() < displayAdSetpoint) return;
  prefs.SetTotalGamesPlayed(0);
  Raise(GamesPlayedReachedSetpoint);
}

}  // namespace vorlune
