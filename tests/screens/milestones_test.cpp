// Score milestones on the whole game screen: the controller's once-per-game celebration and the badge copies
// the layout's templates make.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "prefs/service_ids.h"

namespace vorlune {
namespace {

class Milestones : public testing::GameFixture {
 protected:
  Milestones() { hp.trace.SetKeepLines(true); }
  std::size_t Reports(Achievement a) const {
    return Lines("gps report-progress " + std::string(AchievementId(a))).size();
  }
  // The badge copies under the spawn parent (the three templates live there too).
  std::size_t Copies() {
    std::size_t n = 0;
    for (const auto& child : Named("CelebrateBadge_SpawnParent").Children())
      n += child->Name().find('#') != std::string::npos ? 1 : 0;
    return n;
  }
  void LoseTheGame() {
    ASSERT_TRUE(WaitForAwaitedKey());
    Press((gm->AwaitedKey() + 1) % 4);
    Wait(0.05);
    ASSERT_TRUE(gm->gameOver);
  }
};

TEST_F(Milestones, EachFiresOncePerGameAndAgainInTheNextGame) {
  Boot();
  StartAGame();
  for (int score : {11, 13, 85, 0, -10, 9, 15, 83})
    gm->CelebrateMilestone(score);
  EXPECT_EQ(Copies(), 0u);
  EXPECT_TRUE(Lines("gps report-progress").empty());

  gm->CelebrateMilestone(10);
  gm->CelebrateMilestone(10);
  EXPECT_EQ(Copies(), 1u);
  ASSERT_NE(scene.FindByName("CelebrateBadge_10#1"), nullptr);
  EXPECT_TRUE(scene.FindByName("CelebrateBadge_10#1")->ActiveSelf());
  // One unlock: the first on this device reports twice (the service, then the stored state).
  EXPECT_EQ(Reports(Achievement::achievement_good_score), 2u);

  gm->CelebrateMilestone(14);
  gm->CelebrateMilestone(84);
  EXPECT_NE(scene.FindByName("CelebrateBadge_14#1"), nullptr);
  EXPECT_NE(scene.FindByName("CelebrateBadge_84#1"), nullptr);
  EXPECT_EQ(Reports(Achievement::achievement_great_score), 2u);
  EXPECT_EQ(Reports(Achievement::achievement_world_record), 2u);

  LoseTheGame();
  StartAGame();
  gm->CelebrateMilestone(10);
  EXPECT_NE(scene.FindByName("CelebrateBadge_10#2"), nullptr);
  EXPECT_EQ(Reports(Achievement::achievement_good_score), 3u);  // already unlocked here: one report
}

TEST_F(Milestones, ALayoutBadgePlaysOnceGrowsAndGoes) {
  Boot();
  gm->CelebrateMilestone(10);
  Element* copy = scene.FindByName("CelebrateBadge_10#1");
  ASSERT_NE(copy, nullptr);
  const double shown = scene.Time();
  Wait(0.5);
  EXPECT_GT(copy->scale, 1.3f);
  EXPECT_EQ(Lines("clip acCelebrate 0.95").size(), 1u);
  Wait(0.6);  // speed 1 from 1 to 2: gone after a second
  EXPECT_EQ(scene.FindByName("CelebrateBadge_10#1"), nullptr);
  EXPECT_EQ(Named("CelebrateBadge_10").scale, 1.0f);
  EXPECT_FALSE(Named("CelebrateBadge_10").ActiveSelf());
  EXPECT_EQ(Lines("clip acCelebrate").size(), 1u);
  // Its colour walked while it lived.
  EXPECT_GT(LinesSince(shown, "colour CelebrateBadge_10#1").size(), 40u);
}

TEST_F(Milestones, TheRoundEngineCelebratesAtTheFirstCorrectKeyAfterTenRounds) {
  Boot();
  StartAGame();
  for (int round = 0; round < 10; ++round)
    PlayRound();
  EXPECT_EQ(Copies(), 0u);
  ASSERT_TRUE(WaitForAwaitedKey());
  Press(gm->AwaitedKey());
  Wait(0.05);
  EXPECT_NE(scene.FindByName("CelebrateBadge_10#1"), nullptr);
  EXPECT_EQ(Copies(), 1u);
}

}  // namespace
}  // namespace vorlune
