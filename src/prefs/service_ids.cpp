/*
 * Turns achievement and leaderboard enumerators into their own spelling through one switch each,
 * with no shared state; the views point at string literals, so they stay valid for the whole run.
 */
#include "prefs/service_ids.h"

namespace vorlune {

// Has no default case, so a compiler that checks switches over enums can report an enumerator
// added without a name here.
std::string_view AchievementName(Achievement a) {
  switch (a) {
    case Achievement::achievement_tried_it_all:
      return "achievement_tried_it_all";
    case Achievement::achievement_classical:
      return "achievement_classical";
    case Achievement::achievement_shifter:
      return "achievement_shifter";
    case Achievement::achievement_high_scorer:
      return "achievement_high_scorer";
    case Achievement::achievement_sound_freak:
      return "achievement_sound_freak";
    case Achievement::achievement_tuner:
      return "achievement_tuner";
    case Achievement::achievement_world_record:
      return "achievement_world_record";
    case Achievement::achievement_great_score:
      return "achievement_great_score";
    case Achievement::achievement_color_freak:
      return "achievement_color_freak";
    case Achievement::achievement_good_score:
      return "achievement_good_score";
    case Achievement::achievement_challenger:
      return "achievement_challenger";
    case Achievement::achievement_reversal:
      return "achievement_reversal";
    case Achievement::achievement_speedster:
      return "achievement_speedster";
  }
  // Reached by a number cast to the enum that matches no case, such as 13; the view's data() is
  // then null, not an empty C string.
  return {};
}

std::string_view LeaderboardName(Leaderboard b) {
  switch (b) {
    case Leaderboard::leaderboard_classic_game_mode:
      return "leaderboard_classic_game_mode";
    case Leaderboard::leaderboard_speed_game_mode:
      return "leaderboard_speed_game_mode";
    case Leaderboard::leaderboard_shift_game_mode:
      return "leaderboard_shift_game_mode";
    case Leaderboard::leaderboard_reverse_game_mode:
      return "leaderboard_reverse_game_mode";
    // None has a name although LeaderboardId gives it an empty identifier, so a non-empty name
    // does not mean that scores can be posted.
    case Leaderboard::None:
      return "None";
  }
  // 4 is still None, so the first value above the range to end here is 5.
  return {};
}

}  // namespace vorlune
