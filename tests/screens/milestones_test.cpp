// Score milestones on the whole game screen: the controller's once-per-game celebration and the badge copies
// the layout's templates make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "game_fixture.h"
#include "prefs/service_ids.h"

namespace vorlune {
namespace {

// Plays on the booted game and checks when a score brings up a badge, how often the achievement is
// reported, and how long the badge lives and stays readable. Some tests call the controller's
// CelebrateMilestone directly, others play real rounds. Results are read from the badge copies in
// the scene and from the kept trace lines.
class Milestones : public testing::GameFixture {
 protected:
  Milestones() { hp.trace.SetKeepLines(true); }
  std::size_t Reports(Achievement a) const {
    return Lines("gps report-progress " + std::string(AchievementId(a))).size();
  }
  // The badge copies under the spawn parent (the three templates live there too).
  std::size_t Copies() {
    // A copy's name carries a '#' and a number, as in "CelebrateBadge_10#1"; the templates' names
    // have none, so they are not counted.
    std::size_t n = 0;
    for (const auto& child : Named("CelebrateBadge_SpawnParent").Children())
      n += child->Name().find('#') != std::string::npos ? 1 : 0;
    return n;
  }
  void LoseTheGame() {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(WaitForAwaitedKey());
    Press(WrongKey());
    Wait(0.05);
    ASSERT_TRUE(gm->gameOver);
  }
};

TEST_F(Milestones, EachFiresOncePerGameAndAgainInTheNextGame) {
  Boot();
  StartAGame();
  // Neighbours of the milestones 10, 14 and 84, with zero and a negative score: only an exact
  // match may celebrate.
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
  // The second game's copy is "#2", as the numbering runs on within the scene.
  EXPECT_NE(scene.FindByName("CelebrateBadge_10#2"), nullptr);
  EXPECT_EQ(Reports(Achievement::achievement_good_score), 3u);  // already unlocked here: one report
}

TEST_F(Milestones, ALayoutBadgePlaysOnceGrowsAndGoes) {
  Boot();
  gm->CelebrateMilestone(10);
  Element* copy = scene.FindByName("CelebrateBadge_10#1");
  ASSERT_NE(copy, nullptr);
  const double shown = scene.Time();
  // At 0.6 per second the scale is about 1.6 by now, and the copy still exists to be read.
  Wait(1.0);
  EXPECT_GT(copy->scale, 1.5f);
  EXPECT_EQ(Lines("clip acCelebrate 0.95").size(), 1u);
  Wait(0.75);  // speed 0.6 from 1 to 2: gone after 1.67 seconds
  EXPECT_EQ(scene.FindByName("CelebrateBadge_10#1"), nullptr);
  EXPECT_EQ(Named("CelebrateBadge_10").scale, 1.0f);
  EXPECT_FALSE(Named("CelebrateBadge_10").ActiveSelf());
  // The shorter pattern leaves out the volume, so a second play at another volume would be counted
  // too.
  EXPECT_EQ(Lines("clip acCelebrate").size(), 1u);
  // Its colour walked while it lived.
  EXPECT_GT(LinesSince(shown, "colour CelebrateBadge_10#1").size(), 40u);
}

TEST_F(Milestones, TheRoundEngineCelebratesAtTheFirstCorrectKeyAfterTenRounds) {
  Boot();
  StartAGame();
  for (int round = 0; round < 10; ++round)
    PlayRound();
  // Ten full rounds alone bring no badge; it takes the first correct key of the eleventh.
  EXPECT_EQ(Copies(), 0u);
  ASSERT_TRUE(WaitForAwaitedKey());
  Press(AnswerKey());
  Wait(0.05);
  EXPECT_NE(scene.FindByName("CelebrateBadge_10#1"), nullptr);
  EXPECT_EQ(Copies(), 1u);
}

// Relative luminance of an "RRGGBBAA" colour, and the contrast ratio of two luminances.
double Luminance(const std::string& hex) {
  double sum = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    // Reads the digit pairs at 0, 2 and 4 and leaves the alpha pair out. "12" is 18 / 255, about
    // 0.07, which takes the power branch.
    const double v = std::stoi(hex.substr(static_cast<std::size_t>(2 * c), 2), nullptr, 16) / 255.0;
    sum += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}
// The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21, the highest
// ratio there is.
double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(Milestones, EveryBadgeStaysLongEnoughToReadAndItsNumberStaysPlainOnItsDisc) {
  Boot();
  for (int score : {10, 14, 84})
    gm->CelebrateMilestone(score);
  const double shown = scene.Time();
  std::map<std::string, double> gone;
  // The frame limit ends the loop even if a badge never goes; the size check after it then fails.
  for (int frame = 0; frame < 300 && gone.size() < 3; ++frame) {
    scene.Step(dt);
    for (const char* copy : {"CelebrateBadge_10#1", "CelebrateBadge_14#1", "CelebrateBadge_84#1"}) {
      // Keeps the first frame on which a copy is missing; without the count check, later frames
      // would overwrite its lifetime.
      if (scene.FindByName(copy) == nullptr && !gone.count(copy)) gone[copy] = scene.Time() - shown;
    }
  }
  ASSERT_EQ(gone.size(), 3u);
  const double number = Luminance("12121AFF");  // the badges' dark number (the background colour)
  for (const auto& [copy, life] : gone) {
    SCOPED_TRACE(copy);
    EXPECT_GE(life, 1.5);
    EXPECT_LE(life, 2.5);
    // The closing space ends the name, so "#1" cannot also match a "#10".
    const auto colours = LinesSince(shown, "colour " + copy + " ");
    ASSERT_GT(colours.size(), 50u);
    // Starts above the highest possible ratio of 21, so the first colour line replaces it.
    double worst = 100;
    for (const auto& line : colours)
      worst = std::min(worst, Contrast(number, Luminance(line.substr(line.rfind(' ') + 1))));
    EXPECT_GE(worst, 4.5) << "the disc's darkest colour leaves too little contrast";
  }
}

}  // namespace
}  // namespace vorlune
