// The game screen in windows of any shape: a touch at any control's place on the output reaches that control.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/headless.h"
#include "platform/input_router.h"
#include "platform/letterbox.h"
#include "platform/screen_geometry.h"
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

// On every screen, each slider's knob lies wholly on the screen at both ends of its travel, and a finger
// anywhere on it takes that slider; the About screen's invisible code keys take a finger too.
TEST(LayoutMapping, EverySliderKnobIsOnTheScreenAndTakenWholeAtBothEnds) {
  HeadlessPlatform hp;
  DesktopBackends backends;
  Scene scene(hp.Services(), 1);
  BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
  scene.Load();
  const Vec2 screen{kScreenWidth, kScreenHeight};
  InputRouter input(scene, screen);
  int sliders = 0;
  for (const char* name : {"panel_Menu", "screen_Sound", "colourDialog", "screen_Diagnostics"}) {
    Element* shown = scene.FindByName(name);
    ASSERT_NE(shown, nullptr) << name;
    if (std::string(name) == "colourDialog") scene.FindByName("screen_Colors")->SetActive(true);
    shown->SetActive(true);
    for (Slider* slider : scene.AllOfKind<Slider>()) {
      Element& e = slider->GetElement();
      if (!e.ActiveInTree()) continue;
      ++sliders;
      const ScreenBox box = BoxOnScreen(e, screen);
      const SliderOnScreen shape = SliderOnScreen::Of(box);
      for (const float fraction : {0.0f, 1.0f}) {
        SCOPED_TRACE(std::string(name) + " " + e.Name() + " at " + std::to_string(fraction));
        slider->SetValueWithoutNotify(slider->ValueAt(fraction));
        const ScreenBox knob = shape.KnobBox(box, slider->Fraction());
        EXPECT_GE(knob.centre.x - knob.half.x, 0.0f);
        EXPECT_LE(knob.centre.x + knob.half.x, kScreenWidth);
        EXPECT_GE(knob.centre.y - knob.half.y, 0.0f);
        EXPECT_LE(knob.centre.y + knob.half.y, kScreenHeight);
        const float r = 0.8f * shape.track.knobRadius;
        for (const Vec2 d : {Vec2{0, 0}, Vec2{-r, 0}, Vec2{r, 0}, Vec2{0, -r}, Vec2{0, r}}) {
          EXPECT_EQ(input.TargetAt({knob.centre.x + d.x, knob.centre.y + d.y}), &e) << d.x << " " << d.y;
        }
      }
    }
    shown->SetActive(false);
  }
  EXPECT_GE(sliders, 10);  // the mode and an option slider, four tones and the wave, four colour sliders, log

  scene.FindByName("screen_About")->SetActive(true);
  for (int d = 0; d < 10; ++d) {
    Element* key = scene.FindByName("btnCode[" + std::to_string(d) + "]");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(input.TargetAt(BoxOnScreen(*key, screen).centre), key) << d;
  }
}

}  // namespace
}  // namespace vorlune
