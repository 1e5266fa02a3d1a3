// Texts that a player must read stand out from what is behind them: the locked achievement rows at 4.5:1
// (WCAG 2 for text), the title's colour walk (and the countdown's) at 3:1 at every point of the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"
#include "platform/colour.h"
#include "services/gps_manager.h"

namespace vorlune::testing {
namespace {

class Contrast : public GameFixture {};

TEST_F(Contrast, EveryAchievementRowIsReadLockedOrUnlocked) {
  Boot();
  Named("screen_Achievements").SetActive(true);
  scene.Step(dt);
  const auto rows = scene.AllOfKind<AchievementItem>();
  ASSERT_EQ(rows.size(), kAchievementCount);
  for (const AchievementItem* row : rows) {
    for (const auto& [plate, title, desc] : {std::tuple{row->stateOff, row->tTitleOff, row->tDescOff},
                                             std::tuple{row->stateOn, row->tTitleOn, row->tDescOn}}) {
      const Colour& background = plate->Get<Image>()->GetColour();
      ASSERT_EQ(background.a, 1.0f);  // an opaque plate: nothing behind it shows through
      for (const TextLabel* label : {title, desc}) {
        EXPECT_GE(ContrastRatio(label->GetColour(), background), 4.5f)
            << label->GetElement().Name() << " of " << row->GetElement().Name();
      }
    }
  }
}

// The corners as the label shows them (its colour times each corner's), and the blends between them that the
// glyphs between the corners show.
std::vector<Colour> ShownColours(const TextLabel& label) {
  const auto& g = label.GetGradient();
  if (!g) return {label.GetColour()};
  const Colour corners[4] = {Times(label.GetColour(), g->topLeft), Times(label.GetColour(), g->topRight),
                             Times(label.GetColour(), g->bottomLeft),
                             Times(label.GetColour(), g->bottomRight)};
  std::vector<Colour> shown;
  for (const Colour& a : corners) {
    for (const Colour& b : corners) {
      for (float t : {0.0f, 0.25f, 0.5f, 0.75f})
        shown.push_back(Lerp(a, b, t));
    }
  }
  shown.push_back(Lerp(Lerp(corners[0], corners[1], 0.5f), Lerp(corners[2], corners[3], 0.5f), 0.5f));
  return shown;
}

TEST_F(Contrast, TheTitlesColourWalkStaysAtThreeToOneOrMoreAgainstTheBackground) {
  Boot();
  const Colour background = Named("gameScreen").Get<Image>()->GetColour();
  for (const char* name : {"txtTitle", "startMessage"}) {
    SCOPED_TRACE(name);
    const TextLabel& label = *Named(name).Get<TextLabel>();
    float least = 21.0f;
    std::set<std::tuple<float, float, float>> seen;
    const auto look = [&] {
      for (const Colour& c : ShownColours(label))
        least = std::min(least, ContrastRatio(c, background));
      if (const auto& g = label.GetGradient()) seen.insert({g->topLeft.r, g->topLeft.g, g->topLeft.b});
    };
    look();  // the first frame
    // More than one round of the walk (six seconds at its pace).
    for (int frame = 0; frame < 8 * 60; ++frame) {
      scene.Step(dt);
      look();
    }
    EXPECT_GE(least, 3.0f);
    if (std::string(name) == "txtTitle") {
      EXPECT_GT(seen.size(), 200u);  // it walks
    }
  }
}

}  // namespace
}  // namespace vorlune::testing
