// The end of a game: records per mode and variant, the score line, the finished-game counter and the
// achievements that depend on modes played and records held.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game_fixture.h"
#include "prefs/player_preferences.h"

namespace vorlune {
namespace {

using testing::GameFixture;

// Plays whole headless games to a loss and checks what their end leaves behind in the store, the
// trace and the labels. A test usually presets records or counters, calls Boot to create the game
// controller, then runs PlayAndLose, which wins a chosen number of rounds and gives one wrong key.
// Boot has to come first because the helper writes straight to the controller's fields. Presets
// may also be changed between games of one test, as the end of each game works from the stored
// values. Scores follow from the number of rounds won, so the expected records can be worked out
// by hand.
class GameEnd : public GameFixture {
 protected:
  GameEnd() { hp.trace.SetKeepLines(true); }
  KeyValueStore& Store() { return hp.UntracedStore(); }
  // Plays a game of the mode to a loss after `rounds` won rounds.
  void PlayAndLose(int mode, int rounds, int players = 1, int shift = 1) {
    gm->gameMode = mode;
    gm->playersQty = players;
    gm->thisShiftMode = shift;
    StartAGame();
    for (int r = 0; r < rounds; ++r) {
      // Challenge works here only with `rounds` equal to 1: with 0 the opening turn awaits no key
      // for the wrong answer below, and a second pass would fail the empty-sequence check in
      // PressWhenNoKeyIsAwaited.
      if (mode == GameManager::Challenge) {
        PressWhenNoKeyIsAwaited();  // a person's turn starts with nothing to repeat: adding a key completes
                                    // it
      } else {
        PlayRound();
      }
    }
    ASSERT_TRUE(WaitForAwaitedKey());
    Press(WrongKey());
    // The tap is delivered in the next frame's input step; at 60 frames a second this wait runs
    // three frames, enough for the game to end.
    Wait(0.05);
    ASSERT_TRUE(gm->gameOver);
  }
  void PressWhenNoKeyIsAwaited() {
    ASSERT_EQ(gm->gameSequence.size(), 0u);
    AddKey(0);
    Wait(0.3);
  }
  std::string LastScore() { return Named("tLastScore").Get<TextLabel>()->GetText(); }
  // Counts trace lines, not unlocks. One unlock can report more than once, so tests that care only
  // whether it happened compare with at least 1.
  std::size_t Reports(Achievement a) {
    return Lines("gps report-progress " + std::string(AchievementId(a))).size();
  }
};

TEST_F(GameEnd, ALossInRoundOneScoresZeroAndIsNoRecord) {
  Boot();
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_EQ(LastScore(), Text("LastScore") + "0");
  EXPECT_TRUE(Lines("gps report-score").empty());
  // Has tells a missing record from a stored 0, which GetInt with a default of 0 could not.
  EXPECT_FALSE(Store().Has("HighScore_Classic"));
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);
  EXPECT_EQ(Lines("diag \"  mode=0\"").size(), 1u);
  EXPECT_EQ(Named("tIterationNumber[0]").Get<TextLabel>()->GetText(), "0");
  EXPECT_TRUE(Named("centerButton").ActiveSelf());
}

TEST_F(GameEnd, BeatingARecordStoresItPostsItAndSaysSo) {
  Store().SetInt("HighScore_Classic", 1);
  Boot();
  PlayAndLose(GameManager::Classic, 2);
  EXPECT_EQ(Store().GetInt("HighScore_Classic", 0), 2);
  EXPECT_EQ(Lines("gps report-score " +
                  std::string(LeaderboardId(Leaderboard::leaderboard_classic_game_mode)) + " 2")
                .size(),
            1u);
  // The preset went through the untraced store and left no line, so the line found here is the
  // game's own write.
  const auto write = Lines("store HighScore_Classic");
  EXPECT_EQ(write.size(), 1u);  // one write
  EXPECT_EQ(LastScore(), Text("NewHS") + "2");
}

TEST_F(GameEnd, AnEqualScoreIsNoRecord) {
  Store().SetInt("HighScore_Reverse", 1);
  Boot();
  PlayAndLose(GameManager::Reverse, 1);
  EXPECT_TRUE(Lines("store HighScore_Reverse").empty());
  EXPECT_TRUE(Lines("gps report-score").empty());
}

struct RecordCase {
  int mode, players, shift;
  const char* record;
  const char* leaderboard;  // empty: none
};
// A case's name: its record's, without "HighScore_".
std::string NameOf(const RecordCase& c) {
  // "HighScore_" is 10 characters long, so "HighScore_Shift_CW" becomes "Shift_CW". The rest may
  // hold only letters, digits and underscores and must differ between cases, as GoogleTest
  // requires of parameter names.
  return std::string(c.record).substr(10);
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class Records : public GameEnd, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Records, EachVariantKeepsItsOwnRecord) {
  const RecordCase& c = GetParam();
  Boot();
  PlayAndLose(c.mode, 1, c.players, c.shift);
  EXPECT_EQ(Store().GetInt(c.record, 0), 1) << c.record;
  // No other record moved.
  for (const auto& e : Store().Entries()) {
    // rfind with position 0 matches only at the start of the key, so counters and played-mode
    // entries are skipped.
    if (e.key.rfind("HighScore_", 0) == 0) {
      EXPECT_EQ(e.key, c.record);
    }
  }
  const auto posts = Lines("gps report-score");
  if (std::string(c.leaderboard).empty()) {
    EXPECT_TRUE(posts.empty());
  } else {
    // Stops the test before posts[0] is read from an empty list.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find(c.leaderboard), std::string::npos);
  }
}

// RecordCase keeps this bare pointer and the test later reads it as a C string, so the id's
// characters must outlive the call and end with a null character.
const char* Board(Leaderboard b) {
  return LeaderboardId(b).data();
}

// The three Shift variants keep separate records but post to one leaderboard. The player count
// shows up only in the Challenge record's name.
INSTANTIATE_TEST_SUITE_P(AllModes, Records,
                         ::testing::Values(RecordCase{GameManager::Classic, 1, 1, "HighScore_Classic",
                                                      Board(Leaderboard::leaderboard_classic_game_mode)},
                                           RecordCase{GameManager::Challenge, 3, 1, "HighScore_Challenge_3",
                                                      ""},
                                           RecordCase{GameManager::Shift, 1, 1, "HighScore_Shift_CW",
                                                      Board(Leaderboard::leaderboard_shift_game_mode)},
                                           RecordCase{GameManager::Shift, 1, 2, "HighScore_Shift_CCW",
                                                      Board(Leaderboard::leaderboard_shift_game_mode)},
                                           RecordCase{GameManager::Shift, 1, 3, "HighScore_Shift_R",
                                                      Board(Leaderboard::leaderboard_shift_game_mode)},
                                           RecordCase{GameManager::Reverse, 1, 1, "HighScore_Reverse",
                                                      Board(Leaderboard::leaderboard_reverse_game_mode)},
                                           RecordCase{GameManager::Speed, 1, 1, "HighScore_Speed",
                                                      Board(Leaderboard::leaderboard_speed_game_mode)}),
                         [](const auto& p) { return NameOf(p.param); });

TEST_F(GameEnd, EveryFourthFinishedGameRaisesTheAdvertisingEventOnce) {
  // Starting from 2, the first loss stores 3, the second reaches 4, raises the event and resets to
  // 0, and the third stores 1.
  Store().SetInt("TotalGamesPlayed", 2);
  Boot();
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", -1), 3);
  EXPECT_TRUE(Lines("event GamesPlayedReachedSetpoint").empty());
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", -1), 0);
  ASSERT_EQ(Lines("event GamesPlayedReachedSetpoint").size(), 1u);
  // The advertisement comes before the records and the lost-round clip.
  const double at = FirstTime("event GamesPlayedReachedSetpoint");
  // FirstTime gives -1 for a missing line, so two absent lines would compare equal; the assertion
  // above rules that out for the event.
  EXPECT_EQ(at, FirstTime("ads show"));
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", -1), 1);
  EXPECT_EQ(Lines("event GamesPlayedReachedSetpoint").size(), 1u);
}

// A counter stored at the top of its range ends at the break instead of wrapping to a negative count that
// never reaches it again; a negative one counts from 0.
TEST_F(GameEnd, AStoredCounterOutsideItsRangeNeitherWrapsNorLosesTheBreak) {
  struct Case {
    std::int32_t stored;
    std::int32_t after;
    std::size_t breaks;
  };
  for (const Case c : {Case{std::numeric_limits<std::int32_t>::max(), 0, 1},
                       Case{std::numeric_limits<std::int32_t>::min(), 1, 0}, Case{-3, 1, 0}}) {
    SCOPED_TRACE(c.stored);
    // All cases share one trace, so it is emptied for each; otherwise the break from the first
    // case would be counted in the later ones.
    hp.trace.Clear();
    Store().SetInt("TotalGamesPlayed", c.stored);
    // The layout is built once, in the first case; later cases play on the same controller with a
    // new stored counter.
    if (gm == nullptr) Boot();
    PlayAndLose(GameManager::Classic, 0);
    EXPECT_EQ(Store().GetInt("TotalGamesPlayed", -1), c.after);
    EXPECT_EQ(Lines("event GamesPlayedReachedSetpoint").size(), c.breaks);
  }
}

TEST_F(GameEnd, TriedItAllNeedsTuneAndTheFiveOtherModes) {
  // Leaves out Tune and Speed. The Speed game below supplies one of them, so only Tune is missing
  // at the first check.
  for (int mode : {0, 1, 3, 4})
    Store().SetInt(PlayerPreferences::kPlayedMode[mode], 1);
  Boot();
  PlayAndLose(GameManager::Speed, 0);
  EXPECT_EQ(Reports(Achievement::achievement_tried_it_all), 0u);
  EXPECT_GE(Reports(Achievement::achievement_speedster), 1u);
  gm->gameMode = GameManager::Tune;
  // The first wait keeps the tap from pairing with an earlier one, and the second outlasts the
  // half second before a single tap starts play. EndTuneMode acts only once Tune is running.
  Wait(1.0);
  TapCentre();
  Wait(0.6);
  gm->EndTuneMode();
  PlayAndLose(GameManager::Speed, 0);
  EXPECT_GE(Reports(Achievement::achievement_tried_it_all), 1u);
}

TEST_F(GameEnd, HighScorerNeedsEveryRecordAboveNine) {
  Store().SetInt("HighScore_Classic", 10);
  Store().SetInt("HighScore_Challenge_2", 10);
  Store().SetInt("HighScore_Shift_R", 10);
  Store().SetInt("HighScore_Reverse", 10);
  // The one record at 9 is enough to hold the achievement back. One Challenge and one Shift
  // variant at 10 stand for their whole modes.
  Store().SetInt("HighScore_Speed", 9);
  Boot();
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_EQ(Reports(Achievement::achievement_high_scorer), 0u);
  Store().SetInt("HighScore_Speed", 10);
  // A loss in round one scores 0 and changes no record, so raising Speed from 9 to 10 is the only
  // difference between the two games.
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_GE(Reports(Achievement::achievement_high_scorer), 1u);
}

TEST_F(GameEnd, MilestonesAreClearedForTheNextGame) {
  Boot();
  // Set by hand because reaching these scores would take long games. The check after the loss
  // shows they were cleared at some point between the start and the end of the game.
  gm->celebrateOneShot_10 = true;
  gm->celebrateOneShot_14 = true;
  gm->celebrateOneShot_84 = true;
  PlayAndLose(GameManager::Classic, 0);
  EXPECT_FALSE(gm->celebrateOneShot_10 || gm->celebrateOneShot_14 || gm->celebrateOneShot_84);
}

TEST_F(GameEnd, AMilestoneIsCelebratedOncePerGame) {
  Boot();
  gm->CelebrateMilestone(10);
  gm->CelebrateMilestone(10);
  // 11, 13 and 85 lie beside the values in the flags' names, not on them, so they must add no
  // report for the good or the great score.
  gm->CelebrateMilestone(11);
  gm->CelebrateMilestone(13);
  gm->CelebrateMilestone(85);
  EXPECT_TRUE(gm->celebrateOneShot_10);
  // The first unlock reports twice (state, then service); a repeat within the game reports nothing more.
  EXPECT_EQ(Reports(Achievement::achievement_good_score), 2u);
  EXPECT_EQ(Reports(Achievement::achievement_great_score), 0u);
}

}  // namespace
}  // namespace vorlune
