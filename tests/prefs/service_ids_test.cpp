#include "prefs/service_ids.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace vorlune {
namespace {

// Each achievement id is also a store key and a localisation stem, so two equal ids would merge two
// achievements.
TEST(ServiceIds, EveryIdIsEighteenCharactersAndUnique) {
  // Shared by both loops, so a leaderboard id equal to an achievement id fails too.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < kAchievementCount; ++i) {
    const std::string_view id = AchievementId(static_cast<Achievement>(i));
    EXPECT_EQ(id.size(), 18u) << i;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  for (std::size_t i = 0; i < kLeaderboardCount; ++i) {
    const std::string_view id = LeaderboardId(static_cast<Leaderboard>(i));
    EXPECT_EQ(id.size(), 18u) << i;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
  EXPECT_EQ(kTestDeviceId.size(), 32u);
  for (char c : kTestDeviceId)
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)) << c;
}

TEST(ServiceIds, LookupsOutsideTheTablesGiveEmptyText) {
  EXPECT_EQ(LeaderboardId(Leaderboard::None), "");
  EXPECT_EQ(LeaderboardId(static_cast<Leaderboard>(-1)), "");
  EXPECT_EQ(AchievementId(static_cast<Achievement>(13)), "");
}

// The tables are indexed by the enumeration's values: each enumerator reads the identifier issued for it.
TEST(ServiceIds, IdsFollowTheEnumerationOrder) {
  EXPECT_EQ(AchievementId(Achievement::achievement_tried_it_all), "CgkI8fX2t4wZEAIQAQ");
  EXPECT_EQ(AchievementId(Achievement::achievement_color_freak), "CgkI8fX2t4wZEAIQCQ");
  EXPECT_EQ(AchievementId(Achievement::achievement_speedster), "CgkI8fX2t4wZEAIQDQ");
  EXPECT_EQ(LeaderboardId(Leaderboard::leaderboard_shift_game_mode), "CgkI8fX2t4wZEAIQEA");
  EXPECT_EQ(static_cast<int>(Leaderboard::None), static_cast<int>(kLeaderboardCount));
}

}  // namespace
}  // namespace vorlune
