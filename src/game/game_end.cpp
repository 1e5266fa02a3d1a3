// The single exit of every lost game: counts it for the advertising break, puts the idle screen back, keeps
// the records, tells the score and unlocks the achievements of modes played and records held.
#include <algorithm>
#include <limits>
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

bool PlayedEveryMode(const PlayerPreferences& prefs) {
  bool all = true;
  for (int mode = 0; mode < 6; ++mode)
    all = all && prefs.PlayedMode(mode);
  return all;
}

// Above kRecordAbove in Classic, Reverse and Speed, and in at least one variant of Challenge and of Shift.
bool HoldsEveryRecord(const PlayerPreferences& prefs) {
  bool anyChallenge = false;
  for (int players = 1; players <= 4; ++players)
    anyChallenge |= prefs.HighScore_Challenge(players) > kRecordAbove;
  bool anyShift = false;
  for (int shift = 1; shift <= 3; ++shift)
    anyShift |= prefs.HighScore_Shift(shift) > kRecordAbove;
  return prefs.HighScore_Classic() > kRecordAbove && anyChallenge && anyShift &&
         prefs.HighScore_Reverse() > kRecordAbove && prefs.HighScore_Speed() > kRecordAbove;
}

}  // namespace

void GameManager::GameEnded() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  // The counter, the records and the flags of this game land together, or none of them do.
  const auto together = prefs.WritesTogether();
  // The card names the Challenge player who lost: the turn is taken before the turn label goes back to
  // player 1.
  const int lostTurn = turnPlayer_;

  prefs.DebugLogEvent("GameEnded");
  IncreasePlayCount();
  if (gameMode == Shift) ResetButtonPositions();
  SetIterationNumberText("0");
  ShowPlayerTurn(1);
  PlayOneShot(acLostRound, kLostRoundVolume);
  ReturnToIdle();
  celebrateOneShot_10 = false;
  celebrateOneShot_14 = false;
  celebrateOneShot_84 = false;

  const int score = thisSequenceStep - 1;
  const KeptRecord record = KeepRecord(score);
  lastScore_ = LastScore{score, record.newRecord};
  ShowLastScore();
  prefs.DebugLogEvent("  mode=" + std::to_string(gameMode));

  if (gameMode >= Classic && gameMode <= Speed && gameMode != Tune) {
    Unlock(kModeAchievement[static_cast<std::size_t>(gameMode)]);
    prefs.SetPlayedMode(gameMode, true);
  }
  if (PlayedEveryMode(prefs)) Unlock(Achievement::achievement_tried_it_all);
  if (HoldsEveryRecord(prefs)) Unlock(Achievement::achievement_high_scorer);

  ShowGameOverCard(lostTurn, score, record);
}

GameManager::KeptRecord GameManager::KeepRecord(int score) {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  // A score strictly above the stored record is stored, posted to the row's leaderboard (if it has one) and
  // is a new record.
  KeptRecord kept;
  const auto keep = [&](int stored, auto storeScore, Leaderboard board) {
    kept.best = std::max(stored, score);
    if (stored >= score) return;
    storeScore();
    if (board != Leaderboard::None && GPSManager::Instance != nullptr) {
      GPSManager::Instance->PostToLeaderboard(board, score);
    }
    kept.newRecord = true;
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
  return kept;
}

void GameManager::ShowGameOverCard(int lostTurn, int score, KeptRecord record) {
  GameOverCard::Result card;
  card.score = score;
  card.best = record.best;
  card.newRecord = record.newRecord;
  card.expectedKey = lostKey_;
  card.timedOut = lostByTimeOut_;
  card.endedByPlayer = endedByPlayer_;
  card.losingPlayer = gameMode == Challenge && !endedByPlayer_ && lostTurn >= 1 ? lostTurn : 0;
  ShowTurnHint(TurnHint::None);
  HideGameOver();
  cardReveal_ = StartSequence(RevealGameOver(card));
}

void GameManager::ShowLastScore() {
  tLastScore->SetText(lastScore_ ? Localized(lastScore_->newRecord ? "NewHS" : "LastScore") +
                                       std::to_string(lastScore_->score)
                                 : std::string());
}

Sequence GameManager::RevealGameOver(GameOverCard::Result result) {
  // The key that was expected lights once, as a played-back key does, before the card covers the board.
  if (result.expectedKey >= 0 && result.expectedKey <= 3) {
    flashedKey_ = result.expectedKey;
    buttonShade[static_cast<std::size_t>(flashedKey_)]->SetActive(true);
    co_await WaitSeconds{timer1_sp};
    buttonShade[static_cast<std::size_t>(flashedKey_)]->SetActive(false);
    flashedKey_ = -1;
    co_await WaitSeconds{timer2_sp};
  }
  if (gameOverCard != nullptr) gameOverCard->Show(result);
}

void GameManager::HideGameOver() {
  StopSequence(cardReveal_);
  if (flashedKey_ >= 0) buttonShade[static_cast<std::size_t>(flashedKey_)]->SetActive(false);
  flashedKey_ = -1;
  if (gameOverCard != nullptr) gameOverCard->Hide();
}

void GameManager::IncreasePlayCount() {
  PlayerPreferences& prefs = *PlayerPreferences::Instance;
  // The count stops at the largest number rather than wrap to a negative one that never reaches the break.
  const int played = prefs.TotalGamesPlayed();
  prefs.SetTotalGamesPlayed(played < std::numeric_limits<int>::max() ? played + 1 : played);
  if (prefs.TotalGamesPlayed() < displayAdSetpoint) return;
  prefs.SetTotalGamesPlayed(0);
  Raise(GamesPlayedReachedSetpoint);
}

}  // namespace vorlune
