// The portrait and landscape arrangements of the built layout: going there and back, a game that goes on
// across a switch, and the landscape screen's controls apart from each other and on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/input_router.h"
#include "platform/letterbox.h"
#include "platform/screen_geometry.h"
#include "screens/orientation.h"

namespace vorlune {
namespace {

using testing::GameFixture;

struct Placement {
  Vec3 position;
  Vec2 size;
  float scale;
};

std::map<const Element*, Placement> Placements(const Scene& scene) {
  std::map<const Element*, Placement> out;
  scene.Walk([&out](Element& e) { out[&e] = {e.position, e.size, e.scale}; });
  return out;
}

void ExpectSamePlacements(const std::map<const Element*, Placement>& want, const Scene& scene) {
  const auto got = Placements(scene);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [e, p] : want) {
    const Placement& q = got.at(e);
    EXPECT_TRUE(p.position.x == q.position.x && p.position.y == q.position.y &&
                p.position.z == q.position.z && p.size.x == q.size.x && p.size.y == q.size.y &&
                p.scale == q.scale)
        << e->Name() << " is not back where it was built";
  }
}

class Orientations : public GameFixture {};

TEST_F(Orientations, ScreenSizesFollowTheWindowShape) {
  EXPECT_EQ(OrientationOf(1920, 1080), Orientation::Landscape);
  EXPECT_EQ(OrientationOf(1081, 1080), Orientation::Landscape);
  for (const auto& [w, h] :
       {std::pair{1080, 1920}, std::pair{1, 1}, std::pair{16000, 16000}, std::pair{0, 0}})
    EXPECT_EQ(OrientationOf(w, h), Orientation::Portrait) << w << "x" << h;
  EXPECT_EQ(LogicalScreenSize(Orientation::Portrait).x, 1080.0f);
  EXPECT_EQ(LogicalScreenSize(Orientation::Portrait).y, 1920.0f);
  EXPECT_EQ(LogicalScreenSize(Orientation::Landscape).x, 1920.0f);
  EXPECT_EQ(LogicalScreenSize(Orientation::Landscape).y, 1080.0f);
}

TEST_F(Orientations, GoingBackToPortraitPutsEveryElementWhereTheLayoutBuiltIt) {
  Boot();
  const auto built = Placements(scene);
  ScreenArrangement arrangement(scene);
  for (int pass = 0; pass < 2; ++pass) {
    arrangement.Apply(Orientation::Landscape);
    const Element& board = Named("board");
    EXPECT_LT(board.position.x, 0.0f) << "the board is not at the left";
    EXPECT_EQ(Named("gameScreen").size.x, 1920.0f);
    // A second call changes nothing more.
    const auto landscape = Placements(scene);
    arrangement.Apply(Orientation::Landscape);
    ExpectSamePlacements(landscape, scene);
    arrangement.Apply(Orientation::Portrait);
    ExpectSamePlacements(built, scene);
  }
}

// The same play, once in one orientation and once switched back and forth at every stage (in the
// countdown, while the sequence plays, between two answers, with the menu and one of its screens open):
// the trace of all that happens is the same.
TEST_F(Orientations, AGameGoesOnAcrossSwitchesAsIfNothingHappened) {
  struct Run : GameFixture {
    void TestBody() override {}
    void Play(bool switching) {
      Boot();
      ScreenArrangement arrangement(scene);
      bool landscape = false;
      const auto flip = [&] {
        if (!switching) return;
        landscape = !landscape;
        arrangement.Apply(landscape ? Orientation::Landscape : Orientation::Portrait);
      };
      Wait(1.0);
      TapCentre();
      Wait(0.8);
      flip();  // in the countdown
      Wait(1.3);
      for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WaitForAwaitedKey());
        flip();  // the sequence has played, the answer is awaited
        for (const char key : Answer()) {
          ASSERT_TRUE(WaitForAwaitedKey());
          Press(key - '0');
          scene.Step(dt);
          flip();
        }
      }
      ASSERT_TRUE(WaitForAwaitedKey());
      EXPECT_FALSE(gm->gameOver);
      EXPECT_EQ(gm->gameSequence.size(), 4u);
      Element& menu = Named("panel_Menu");
      menu.SetActive(true);
      Named("screen_Sound").SetActive(true);
      flip();
      Wait(0.5);
      EXPECT_TRUE(menu.ActiveSelf());
      EXPECT_TRUE(Named("screen_Sound").ActiveSelf());
      Wait(5.0);  // unanswered: the game is lost in time, as it would be anyway
      EXPECT_TRUE(gm->gameOver);
      trace = hp.trace.Lines();
    }
    std::vector<std::string> trace;
  };
  // One after the other: each run's singletons are its own.
  std::vector<std::string> still, switched;
  for (const bool switching : {false, true}) {
    Run run;
    run.Play(switching);
    (switching ? switched : still) = run.trace;
  }
  ASSERT_FALSE(still.empty());
  EXPECT_EQ(still, switched);
}

// --- The landscape screen ---

bool IsFullScreen(const Element& e) {
  return e.size.x == 1080.0f && e.size.y == 1920.0f;
}

bool Draws(const Element& e) {
  return e.Get<Image>() != nullptr || e.Get<TextLabel>() != nullptr || e.Get<Control>() != nullptr ||
         e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
}

bool TakesInput(const Element& e) {
  return e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
}

bool Overlap(const ScreenBox& a, const ScreenBox& b) {
  constexpr float kTouching = 0.5f;  // boxes that only share an edge are apart
  return std::abs(a.centre.x - b.centre.x) < a.half.x + b.half.x - kTouching &&
         std::abs(a.centre.y - b.centre.y) < a.half.y + b.half.y - kTouching;
}

bool OnScreen(const ScreenBox& box, Vec2 screen) {
  constexpr float kSlack = 0.5f;
  return box.centre.x - box.half.x >= -kSlack && box.centre.y - box.half.y >= -kSlack &&
         box.centre.x + box.half.x <= screen.x + kSlack && box.centre.y + box.half.y <= screen.y + kSlack;
}

// What is seen at once: the board with what lies beside it, each page the menu opens (the menu panel and
// its screens), and each dialog over a page; hidden or not, every element of each.
struct View {
  std::string name;
  std::vector<const Element*> elements;
};

void Collect(const Element& e, std::vector<const Element*>& out, const std::vector<const Element*>& skip) {
  for (const Element* s : skip) {
    if (s == &e) return;
  }
  out.push_back(&e);
  for (const auto& child : e.Children())
    Collect(*child, out, skip);
}

std::vector<View> Views(const Scene& scene) {
  const Element* screen = scene.FindByName("gameScreen");
  std::vector<const Element*> pages, dialogs;
  for (const auto& child : screen->Children()) {
    if (!IsFullScreen(*child)) continue;
    pages.push_back(child.get());
    for (const auto& inner : child->Children()) {
      if (inner->position.x == 0.0f && inner->position.y == 0.0f && !IsFullScreen(*inner))
        dialogs.push_back(inner.get());
    }
  }
  std::vector<View> views(1, View{"the board", {}});
  Collect(*screen, views.back().elements, pages);
  for (const Element* page : pages) {
    views.push_back({page->Name(), {}});
    Collect(*page, views.back().elements, dialogs);
  }
  for (const Element* dialog : dialogs) {
    views.push_back({dialog->Name(), {}});
    Collect(*dialog, views.back().elements, {});
  }
  return views;
}

TEST_F(Orientations, InLandscapeNoTwoControlsOverlapThatDoNotInPortraitAndEverythingIsOnTheScreen) {
  Boot();
  const std::vector<View> views = Views(scene);
  ASSERT_GE(views.size(), 8u);  // the board, the menu, six screens, the colour dialog

  std::map<const Element*, ScreenBox> portrait;
  scene.Walk(
      [&portrait](Element& e) { portrait[&e] = BoxOnScreen(e, LogicalScreenSize(Orientation::Portrait)); });
  ScreenArrangement arrangement(scene);
  arrangement.Apply(Orientation::Landscape);
  const Vec2 screen = LogicalScreenSize(Orientation::Landscape);

  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    std::vector<const Element*> controls;
    for (const Element* e : view.elements) {
      if (!Draws(*e)) continue;
      // What lies on the portrait screen lies on the landscape one.
      const ScreenBox box = BoxOnScreen(*e, screen);
      EXPECT_TRUE(!OnScreen(portrait.at(e), LogicalScreenSize(Orientation::Portrait)) ||
                  OnScreen(box, screen))
          << e->Name() << " leaves the screen: centre " << box.centre.x << "," << box.centre.y << " half "
          << box.half.x << "," << box.half.y;
      if (TakesInput(*e)) controls.push_back(e);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const Element* a = controls[i];
        const Element* b = controls[j];
        if (Overlap(portrait.at(a), portrait.at(b))) continue;  // alternatives, or one on the other
        EXPECT_FALSE(Overlap(BoxOnScreen(*a, screen), BoxOnScreen(*b, screen)))
            << a->Name() << " overlaps " << b->Name();
      }
    }
  }
}

// A touch at any shown control's place on a landscape output reaches that control, and one held across a
// switch lets go where it is.
TEST_F(Orientations, InLandscapeATouchReachesEachShownControlAndAHeldOneSurvivesASwitch) {
  Boot();
  ScreenArrangement arrangement(scene);
  InputRouter input(scene, arrangement.ScreenSize());
  // The shown controls under the element (the page on top).
  const auto check = [&](const char* on) {
    SCOPED_TRACE(on);
    std::vector<Element*> controls;
    for (Control* c : scene.AllOfKind<Control>()) {
      bool under = false;
      for (const Element* e = &c->GetElement(); e != nullptr && !under; e = e->Parent())
        under = e->Name() == on;
      if (c->IsActive() && under) controls.push_back(&c->GetElement());
    }
    ASSERT_GE(controls.size(), 6u);
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{2000, 300}}) {
      const Letterbox box = Letterbox::Fit(w, h, arrangement.ScreenSize().x, arrangement.ScreenSize().y);
      for (Element* e : controls) {
        const Vec2 pixel = box.ToPixels(BoxOnScreen(*e, arrangement.ScreenSize()).centre);
        const Vec2 touched = box.ToLogical({std::floor(pixel.x) + 0.5f, std::floor(pixel.y) + 0.5f});
        EXPECT_EQ(input.TargetAt(touched), e) << w << "x" << h << " " << e->Name();
      }
    }
  };
  arrangement.Apply(Orientation::Landscape);
  input.SetScreenSize(arrangement.ScreenSize());
  check("gameScreen");
  Named("panel_Menu").SetActive(true);
  check("panel_Menu");

  Named("panel_Menu").SetActive(false);
  Element& button = Named("gameButtons[1]");
  input.PointerDown(7, BoxOnScreen(button, arrangement.ScreenSize()).centre);
  scene.Step(dt);
  ASSERT_TRUE(button.Get<Control>()->Held());
  arrangement.Apply(Orientation::Portrait);
  input.SetScreenSize(arrangement.ScreenSize());
  scene.Step(dt);
  EXPECT_TRUE(button.Get<Control>()->Held());
  input.PointerUp(7, BoxOnScreen(button, arrangement.ScreenSize()).centre);
  scene.Step(dt);
  EXPECT_FALSE(button.Get<Control>()->Held());
  EXPECT_EQ(input.HeldPointers(), 0u);
}

}  // namespace
}  // namespace vorlune
