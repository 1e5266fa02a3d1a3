// The game screen in windows of any shape: a touch at any control's place on the output reaches that control.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/sdl/input_router.h"
#include "frontend/sdl/letterbox.h"
#include "frontend/sdl/screen_geometry.h"
#include "platform/headless.h"
#include "screens/layout.h"
#include "services/desktop_backends.h"

namespace vorlune {
namespace {

TEST(LayoutMapping, EveryShownControlIsReachedAtItsPlaceInAnyWindow) {
  HeadlessPlatform hp;
  DesktopBackends backends;  // outlives the scene
  Scene scene(hp.Services(), 1);
  BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
  scene.Load();
  const Vec2 screen{kScreenWidth, kScreenHeight};
  InputRouter input(scene, screen);

  std::vector<Element*> controls;
  for (Control* c : scene.AllOfKind<Control>()) {
    if (c->IsActive()) controls.push_back(&c->GetElement());
  }
  ASSERT_GE(controls.size(), 6u);  // four game buttons, the centre, the menu button at least

  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{900, 400},
                             std::pair{90, 160}, std::pair{64, 64}, std::pair{2000, 300}}) {
    const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
    for (Element* e : controls) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + e->Name());
      const ScreenBox at = BoxOnScreen(*e, screen);
      // Where the control is drawn on the output, rounded to a whole pixel as a touch reports it.
      const Vec2 pixel = box.ToPixels(at.centre);
      const Vec2 touched = box.ToLogical({std::floor(pixel.x) + 0.5f, std::floor(pixel.y) + 0.5f});
      EXPECT_GE(pixel.x, 0.0f);
      EXPECT_LT(pixel.x, static_cast<float>(w));
      EXPECT_GE(pixel.y, 0.0f);
      EXPECT_LT(pixel.y, static_cast<float>(h));
      EXPECT_EQ(input.TargetAt(touched), e);
    }
  }
}

// A toggle's plate (drawn over its whole touch area, as tall as a finger at least) is its only background,
// and the plates of one grid (the modes, the languages) stand apart.
TEST(LayoutMapping, EveryToggleHasOnePlateAndThePlatesOfAGridDoNotOverlap) {
  HeadlessPlatform hp;
  DesktopBackends backends;  // outlives the scene
  Scene scene(hp.Services(), 1);
  BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
  scene.Load();
  const Vec2 screen{kScreenWidth, kScreenHeight};
  const auto toggles = scene.AllOfKind<Toggle>();
  ASSERT_GE(toggles.size(), 12u);
  for (const Toggle* a : toggles) {
    const Element& e = a->GetElement();
    EXPECT_EQ(e.Get<Image>(), nullptr) << e.Name() << " draws a background under its plate";
    const ScreenBox plate = BoxOnScreen(e, screen).AtLeast(kMinTouchSize);
    for (const Toggle* b : toggles) {
      const Element& other = b->GetElement();
      if (a == b || other.Parent() != e.Parent()) continue;
      const ScreenBox otherPlate = BoxOnScreen(other, screen).AtLeast(kMinTouchSize);
      const bool apart = std::abs(plate.centre.x - otherPlate.centre.x) >= plate.half.x + otherPlate.half.x ||
                         std::abs(plate.centre.y - otherPlate.centre.y) >= plate.half.y + otherPlate.half.y;
      EXPECT_TRUE(apart) << e.Name() << " and " << other.Name();
    }
  }
}

}  // namespace
}  // namespace vorlune
