// The game's achievements and leaderboards, and the configuration values of the online services: the
// identifiers issued by the game-services console and the advertising identifiers. Everything that names a
// service id reads it from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorlune {

// The order is fixed: the values are stored and posted by number.
enum class Achievement : std::int32_t {
  achievement_tried_it_all = 0,
  achievement_classical = 1,
  achievement_shifter = 2,
  achievement_high_scorer = 3,
  achievement_sound_freak = 4,
  achievement_tuner = 5,
  achievement_world_record = 6,
  achievement_great_score = 7,
  achievement_color_freak = 8,
  achievement_good_score = 9,
  achievement_challenger = 10,
  achievement_reversal = 11,
  achievement_speedster = 12,
};
inline constexpr std::size_t kAchievementCount = 13;

enum class Leaderboard : std::int32_t {
  leaderboard_classic_game_mode = 0,
  leaderboard_speed_game_mode = 1,
  leaderboard_shift_game_mode = 2,
  leaderboard_reverse_game_mode = 3,
  None = 4,  // posts nowhere; has no identifier
};
inline constexpr std::size_t kLeaderboardCount = 4;  // those with an identifier

// Game-services identifiers, by enumeration value. An achievement's identifier is also the store key of its
// local unlocked flag and the stem of its localisation keys (identifier + ".L1" title, + ".L2" description).
inline constexpr std::array<std::string_view, kAchievementCount> kAchievementIds = {
    "CgkI8fX2t4wZEAIQAQ",  // achievement_tried_it_all
    "CgkI8fX2t4wZEAIQAg",  // achievement_classical
    "CgkI8fX2t4wZEAIQAw",  // achievement_shifter
    "CgkI8fX2t4wZEAIQBA",  // achievement_high_scorer
    "CgkI8fX2t4wZEAIQBQ",  // achievement_sound_freak
    "CgkI8fX2t4wZEAIQBg",  // achievement_tuner
    "CgkI8fX2t4wZEAIQBw",  // achievement_world_record
    "CgkI8fX2t4wZEAIQCA",  // achievement_great_score
    "CgkI8fX2t4wZEAIQCQ",  // achievement_color_freak
    "CgkI8fX2t4wZEAIQCg",  // achievement_good_score
    "CgkI8fX2t4wZEAIQCw",  // achievement_challenger
    "CgkI8fX2t4wZEAIQDA",  // achievement_reversal
    "CgkI8fX2t4wZEAIQDQ",  // achievement_speedster
};
inline constexpr std::array<std::string_view, kLeaderboardCount> kLeaderboardIds = {
    "CgkI8fX2t4wZEAIQDg",  // leaderboard_classic_game_mode
    "CgkI8fX2t4wZEAIQDw",  // leaderboard_speed_game_mode
    "CgkI8fX2t4wZEAIQEA",  // leaderboard_shift_game_mode
    "CgkI8fX2t4wZEAIQEQ",  // leaderboard_reverse_game_mode
};

// Interstitial ad units. These are the test units that Google Mobile Ads publishes for development builds; a
// release replaces them with the units the advertising console issues for this game.
inline constexpr std::string_view kInterstitialUnitIdAndroid = "ca-app-pub-3940256099942544/1033173712";
inline constexpr std::string_view kInterstitialUnitIdIos = "ca-app-pub-3940256099942544/4411468910";
// Test devices for ad requests: the simulator and one phone (32 uppercase hexadecimal digits).
inline constexpr std::string_view kTestDeviceSimulator = "SIMULATOR";
inline constexpr std::string_view kTestDeviceId = "3A7F2C9E5B1D48A6C0E9F7B24D6A1C85";

// The identifier of an achievement or leaderboard; empty for `Leaderboard::None` or any value outside the
// table.
constexpr std::string_view AchievementId(Achievement a) {
  const auto i = static_cast<std::int32_t>(a);
  return i >= 0 && static_cast<std::size_t>(i) < kAchievementIds.size()
             ? kAchievementIds[static_cast<std::size_t>(i)]
             : std::string_view{};
}
constexpr std::string_view LeaderboardId(Leaderboard b) {
  const auto i = static_cast<std::int32_t>(b);
  return i >= 0 && static_cast<std::size_t>(i) < kLeaderboardIds.size()
             ? kLeaderboardIds[static_cast<std::size_t>(i)]
             : std::string_view{};
}

}  // namespace vorlune
