// The local achievement list and the controls that open the game services' own screens.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "prefs/service_ids.h"
#include "services/gps_manager.h"

namespace vorlune {
namespace {

// Boots the whole game through the fixture and checks each achievement row against the stored
// state, then that each control reaches the game services once. Trace lines are kept from
// construction on, so the second test can count them after its presses.
class AchievementsScreen : public testing::GameFixture {
 protected:
  AchievementsScreen() { hp.trace.SetKeepLines(true); }
};

TEST_F(AchievementsScreen, ShowsEveryAchievementInItsLockedOrUnlockedLook) {
  // Stored before Boot, so the game starts with exactly this one achievement unlocked.
  hp.UntracedStore().SetInt(AchievementId(Achievement::achievement_classical), 1);
  Boot();
  Named("screen_Achievements").SetActive(true);
  const auto rows = scene.AllOfKind<AchievementItem>();
  ASSERT_EQ(rows.size(), kAchievementCount);
  for (std::size_t a = 0; a < kAchievementCount; ++a) {
    const AchievementItem& row = *rows[a];
    SCOPED_TRACE(row.GetElement().Name());
    // Rows must come in enum order: the row at index a carries the achievement whose value is a.
    EXPECT_EQ(row.aType, static_cast<Achievement>(a));
    const bool unlocked = row.aType == Achievement::achievement_classical;
    EXPECT_EQ(row.stateOn->ActiveInTree(), unlocked);
    EXPECT_EQ(row.stateOff->ActiveInTree(), !unlocked);
    // Two empty texts would also compare equal, so the next check rules that out.
    EXPECT_EQ(row.tTitleOff->GetText(), Text(std::string(AchievementId(row.aType)) + ".L1"));
    EXPECT_FALSE(row.tTitleOff->GetText().empty());
    EXPECT_EQ(row.tDescOff->GetText(), row.tDescOn->GetText());
  }
}

TEST_F(AchievementsScreen, ItsControlsOpenTheServicesScreens) {
  Boot();
  Named("btnShowAchievements").Get<Control>()->Invoke();
  Named("btnShowLeaderboards").Get<Control>()->Invoke();
  EXPECT_EQ(Lines("gps show-achievements").size(), 1u);
  EXPECT_EQ(Lines("gps show-leaderboards").size(), 1u);
}

}  // namespace
}  // namespace vorlune
