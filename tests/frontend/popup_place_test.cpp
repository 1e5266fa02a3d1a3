// The achievement pop-ups, at rest, cover no title and no control and lie inside the screen, in both shapes
// of the screen, whatever screen is on top when one comes or opens while one rests; their slide in from
// beyond the screen's edge stays. The logical screen is letterboxed whole into every window from 360 x 640 to
// 3840 x 2160, desktop and browser alike, so inside it is inside the window. Each state is played by the
// headless runner and every frame of it looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/screen_geometry.h"
#include "screens/draw_list.h"
#include "screens/layout.h"
#include "screens/layout_parts.h"
#include "services/gps_manager.h"
#include "sim/runner.h"

namespace vorlune {
namespace {

struct Rect {
  float left, top, right, bottom;
  static Rect Of(const ScreenBox& b) {
    return {b.centre.x - b.half.x, b.centre.y - b.half.y, b.centre.x + b.half.x, b.centre.y + b.half.y};
  }
  bool Meets(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// What a resting pop-up covers on the screen as drawn now: the controls, sliders and toggles (their touch
// areas) and the titles that can be seen.
std::vector<std::string> Covered(const Scene& scene, Vec2 screen, const Element& popup,
                                 const Element& popups) {
  const Rect at = Rect::Of(BoxOnScreen(popup, screen));
  std::vector<std::string> covered;
  Visibility seen(scene, screen);
  const auto visit = [&](const auto& self, const Element& e) -> void {
    if (!ShownSelf(e) || &e == &popups) return;
    const ScreenBox box = BoxOnScreen(e, screen);
    if (seen.Seen(e, box)) {
      const bool takesInput =
          e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
      const TextLabel* label = e.Get<TextLabel>();
      const bool title = label != nullptr && !label->GetText().empty() &&
                         label->FontSize() * box.scale >= layout::kTitleFont - 0.5f;
      if ((takesInput && at.Meets(Rect::Of(box.AtLeast(kMinTouchSize * box.scale)))) ||
          (title && at.Meets(Rect::Of(box)))) {
        covered.push_back(e.Name());
      }
    }
    for (const auto& child : e.Children())
      self(self, *child);
  };
  for (const auto& root : scene.Roots())
    visit(visit, *root);
  return covered;
}

struct State {
  const char* name;
  std::string script;  // after `start`; a pop-up comes during it or rests while it runs
};

const std::string kLost = "tap center\nuntil acClock_TIC\npress wrong\nuntil \"show AchievementPanel#\"\n";
const std::string kMenu = "wait 1.2\ncall MenuButtonPressed\n";

std::vector<State> States() {
  return {
      {"the board after a lost game", kLost},
      {"the menu opened under a resting one", kLost + kMenu},
      {"the sound screen opened under one", kLost + kMenu + "call ShowSound\n"},
      {"the colours screen opened under one", kLost + kMenu + "call ShowColors\n"},
      {"the achievements opened under one", kLost + kMenu + "call ShowAchievementsScreen\n"},
      {"the high scores opened under one", kLost + kMenu + "call ShowHighScores\n"},
      {"the about screen opened under one", kLost + kMenu + "call ShowAbout\n"},
      {"a tone slider moved", "call MenuButtonPressed\ncall ShowSound\nwait 0.2\nslider sldTone[1] 100\n"},
      {"the colour dialog opened, then closed",
       "call MenuButtonPressed\ncall ShowColors\nwait 0.2\ncall ChangeColor 1\nwait 1.5\ncolour-dialog "
       "done\n"},
  };
}

class PopupPlace : public ::testing::TestWithParam<bool> {};

TEST_P(PopupPlace, AtRestItCoversNoTitleOrControlAndLiesOnTheScreen) {
  const bool landscape = GetParam();
  for (const State& state : States()) {
    SCOPED_TRACE(std::string(landscape ? "landscape: " : "portrait: ") + state.name);
    std::ostringstream trace, errors;
    Runner runner(trace, errors, VORLUNE_SOURCE_DIR "/resources");
    std::istringstream script("seed 7\ngps sign-in success\nstart\n" +
                              std::string(landscape ? "orientation landscape\n" : "") + "wait 1\n" +
                              state.script);
    ASSERT_EQ(runner.Run(script), 0) << errors.str();
    const Scene& scene = *runner.GetScene();
    const Element& popups = *scene.FindByName("localAchievementParent");
    const Vec2 screen = popups.size;
    ASSERT_EQ(screen.x, landscape ? kScreenHeight : kScreenWidth);
    int restingFrames = 0;
    std::map<const Element*, int> coveredFor;  // frames on end that a pop-up at rest covers something
    for (int frame = 0; frame < 8 * 60; ++frame) {
      for (const auto& child : popups.Children()) {
        const auto* panel = child->Get<AchievementPanel>();
        if (panel == nullptr || !child->ActiveInTree()) continue;
        if (!panel->AtRest()) {
          coveredFor[child.get()] = 0;
          continue;
        }
        ++restingFrames;
        // It came in (and leaves) from beyond the screen's right edge.
        const ScreenBox parent = BoxOnScreen(popups, screen);
        EXPECT_GE(parent.centre.x + panel->startPosition.x - 0.5f * child->size.x, screen.x) << child->Name();
        const Rect at = Rect::Of(BoxOnScreen(*child, screen));
        EXPECT_TRUE(at.left >= 0.0f && at.top >= 0.0f && at.right <= screen.x && at.bottom <= screen.y)
            << child->Name() << " leaves the screen";
        // A screen that opens under it is seen on its next fixed tick, which may come a frame later.
        const std::vector<std::string> covered = Covered(scene, screen, *child, popups);
        int& frames = coveredFor[child.get()];
        frames = covered.empty() ? 0 : frames + 1;
        EXPECT_LE(frames, 2) << child->Name() << " covers " << ::testing::PrintToString(covered);
      }
      std::istringstream step("frame 0.0166667\n");
      ASSERT_EQ(runner.Run(step), 0) << errors.str();
    }
    // Where the screen leaves it a place, it rests there (the colours screen has none: it goes).
    if (std::string(state.name).find("colours screen") == std::string::npos &&
        std::string(state.name).find("then closed") == std::string::npos) {
      EXPECT_GT(restingFrames, 0) << "no pop-up rested";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, PopupPlace, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "landscape" : "portrait"; });

}  // namespace
}  // namespace vorlune
