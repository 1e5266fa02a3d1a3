// Pointer and key routing over a small screen: what a pointer hits, which control gets the press and the
// release, several fingers at once, slider drags, toggles, and elements that vanish while held.
#include "platform/input_router.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "platform/headless.h"
#include "platform/screen_geometry.h"

namespace vorlune {
namespace {

constexpr Vec2 kScreen{1080, 1920};

// A logical point given relative to the screen centre, as the layout places things.
Vec2 At(float x, float y) {
  return {540 + x, 960 + y};
}

class InputRouterTest : public ::testing::Test {
 protected:
  InputRouterTest() : scene(hp.Services(), 1) {
    Element& screen = scene.AddRoot("screen");
    screen.size = kScreen;
    screen.Add<Image>(Colour{0, 0, 0, 1});

    // "a" and "b" act as they are pressed, as the game buttons do; the other controls as they are let go.
    AddControl(screen, "a", {-300, -600}, {300, 300}, "Count", {}, Control::ActsOn::Press);
    Element& shade = scene.FindByName("a")->AddChild("aShade");
    shade.size = {300, 300};
    shade.Add<Image>(Colour{1, 1, 1, 0.5f});
    AddControl(screen, "b", {300, -600}, {300, 300}, "Count", {}, Control::ActsOn::Press);
    AddControl(screen, "hidden", {0, -200}, {200, 200}).SetActive(false);
    AddControl(screen, "ring", {0, -200}, {300, 300});  // under "hidden"

    Element& s = screen.AddChild("slider");
    s.position = {0, 200, 0};
    s.size = {600, 40};
    slider = &s.Add<Slider>(0.0f, 100.0f, false);
    Element& v = screen.AddChild("vslider");
    v.position = {400, 500, 0};
    v.size = {40, 400};
    vslider = &v.Add<Slider>(0.0f, 10.0f, true);
    Element& t = screen.AddChild("toggle");
    t.position = {-300, 500, 0};
    t.size = {60, 60};
    toggle = &t.Add<Toggle>(false);
    auto& group = screen.Add<ToggleGroup>();
    for (int i = 0; i < 2; ++i) {
      Element& g = screen.AddChild("choice" + std::to_string(i));
      g.position = {-300.0f + 200.0f * static_cast<float>(i), 300, 0};
      g.size = {150, 150};
      choices[static_cast<std::size_t>(i)] = &g.Add<Toggle>(i == 0);
      group.Add(*choices[static_cast<std::size_t>(i)]);
    }

    for (int k = 0; k < 4; ++k) {
      AddControl(screen, "gameButtons[" + std::to_string(k) + "]",
                 {k % 2 == 0 ? -300.0f : 300.0f, k < 2 ? 700.0f : 850.0f}, {200, 120});
    }
    AddControl(screen, "centerControl", {0, 775}, {150, 150});
    AddControl(screen, "btnMenu", {440, -860}, {150, 120}, "MenuButtonPressed",
               [this] { scene.FindByName("panel_Menu")->SetActive(true); });

    Element& panel = screen.AddChild("panel_Menu");
    panel.size = kScreen;
    panel.Add<Image>(Colour{0.1f, 0.1f, 0.1f, 1});
    AddControl(panel, "btnClose", {0, 600}, {400, 150}, "CloseMenuButtonPressed",
               [this] { scene.FindByName("panel_Menu")->SetActive(false); });
    panel.SetActive(false);

    scene.Load();
  }

  // A control that logs "name+ " when it acts and, if it acts on its press, "name- " when let go.
  Element& AddControl(Element& parent, const std::string& name, Vec2 at, Vec2 size,
                      const std::string& operation = "Count", std::function<void()> extra = {},
                      Control::ActsOn actsOn = Control::ActsOn::Release) {
    Element& e = parent.AddChild(name);
    e.position = {at.x, at.y, 0};
    e.size = size;
    e.Add<Image>(Colour{0.5f, 0.5f, 0.5f, 1});
    Element& look = e.AddChild(name + "_pressed");
    look.SetActive(false);
    e.Add<Control>(
         operation,
         [this, name, extra] {
           log += name + "+ ";
           if (extra) extra();
         },
         [this, name] { log += name + "- "; }, "", actsOn)
        .pressedLook = &look;
    return e;
  }
  bool Looks(const std::string& name) { return scene.FindByName(name + "_pressed")->ActiveSelf(); }

  std::string Take() { return std::exchange(log, {}); }

  HeadlessPlatform hp;
  Scene scene;
  InputRouter input{scene, kScreen};
  std::string log;
  Slider* slider = nullptr;
  Slider* vslider = nullptr;
  Toggle* toggle = nullptr;
  std::array<Toggle*, 2> choices{};
};

TEST_F(InputRouterTest, TheTopmostThingUnderThePointerDecides) {
  struct Case {
    Vec2 point;
    const char* target;  // nullptr: nothing takes it
  };
  const Case cases[] = {
      {At(-300, -600), "a"},      // through its shade, an image without a control of its own
      {At(-160, -460), "a"},      // near its corner
      {At(-100, -600), nullptr},  // the background between a and b
      {At(300, -600), "b"},        {At(0, -200), "ring"},  // "hidden" lies on top but is not shown
      {At(0, 200 + 55), "slider"},                       // a thin slider catches within the least touch size
      {At(0, 200 + 70), nullptr},  {{-5, 10}, nullptr},  // off the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target != nullptr ? c.target : "nothing");
    const Element* hit = input.TargetAt(c.point);
    if (c.target == nullptr) {
      EXPECT_EQ(hit, nullptr) << hit->Name();
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->Name(), c.target);
    }
  }
  // A shown panel covers everything below it; only its own control takes input.
  scene.FindByName("panel_Menu")->SetActive(true);
  EXPECT_EQ(input.TargetAt(At(-300, -600)), nullptr);
  EXPECT_EQ(input.TargetAt(At(0, 600))->Name(), "btnClose");
}

TEST_F(InputRouterTest, EachFingerPressesOnDownAndReleasesOnItsOwnUp) {
  input.PointerDown(1, At(-300, -600));
  input.PointerDown(2, At(300, -600));
  EXPECT_EQ(Take(), "a+ b+ ");
  // The first finger slides off its button: the release still goes to the button it pressed.
  input.PointerMove(1, At(0, 0));
  input.PointerUp(1, At(0, 0));
  EXPECT_EQ(Take(), "a- ");
  input.PointerDown(3, At(300, -600));  // a second finger on the same button
  input.PointerUp(2, At(300, -600));
  input.PointerUp(3, At(300, -600));
  EXPECT_EQ(Take(), "b+ b- b- ");
  // Ups of unknown pointers and downs on nothing do nothing.
  input.PointerUp(9, At(300, -600));
  input.PointerDown(4, At(-100, -600));
  input.PointerUp(4, At(300, -600));
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(input.HeldPointers(), 0u);
}

TEST_F(InputRouterTest, ADownWithoutItsUpIsReleasedBeforeTheNextDown) {
  input.PointerDown(1, At(-300, -600));
  input.PointerDown(1, At(300, -600));
  EXPECT_EQ(Take(), "a+ a- b+ ");
  input.CancelPointers();
  EXPECT_EQ(Take(), "b- ");
  EXPECT_EQ(input.HeldPointers(), 0u);
}

TEST_F(InputRouterTest, AnElementRemovedWhileHeldIsLeftAlone) {
  input.PointerDown(1, At(-300, -600));
  input.PointerDown(2, At(300, -600));
  Take();
  scene.Remove(*scene.FindByName("a"));
  scene.Step(1.0 / 60);
  input.PointerMove(1, At(-290, -600));
  input.PointerUp(1, At(-290, -600));
  input.CancelPointers();
  EXPECT_EQ(Take(), "b- ");
}

// The knob of the test's sliders (their touch area's short side is the least touch size) and the stretch its
// centre travels: inside the slider's box, so the whole knob lies in it at both ends.
constexpr float kKnob = kKnobToTouch * 0.5f * kMinTouchSize;
constexpr float kTrackHalf = 300.0f - kKnob;  // of the 600 unit wide slider

TEST_F(InputRouterTest, ASliderFollowsThePointerWhileHeld) {
  input.PointerDown(1, At(-0.5f * kTrackHalf, 200));  // off the knob, a quarter of the way along: it jumps
  EXPECT_FLOAT_EQ(slider->Value(), 25.0f);
  input.PointerMove(1, At(0, 400));  // far below: only the position along the slider counts
  EXPECT_FLOAT_EQ(slider->Value(), 50.0f);
  input.PointerMove(1, At(900, 200));
  EXPECT_FLOAT_EQ(slider->Value(), 100.0f);
  input.PointerUp(1, At(-900, 200));
  EXPECT_FLOAT_EQ(slider->Value(), 0.0f);
  input.PointerMove(1, At(0, 200));  // no longer held
  EXPECT_FLOAT_EQ(slider->Value(), 0.0f);

  // Upright: the minimum at the bottom, whole numbers rounded.
  const float vTrack = 400.0f - 2.0f * kKnob;
  input.PointerDown(2, At(400, 500 + 200 - kKnob - 0.33f * vTrack));
  EXPECT_FLOAT_EQ(vslider->Value(), 3.0f);
  input.PointerUp(2, At(400, 300));
  EXPECT_FLOAT_EQ(vslider->Value(), 10.0f);

  slider->SetInteractable(false);
  input.PointerDown(3, At(0, 200));
  input.PointerUp(3, At(0, 200));
  EXPECT_FLOAT_EQ(slider->Value(), 0.0f);
}

TEST_F(InputRouterTest, ASliderTakenByItsKnobNeverJumps) {
  // At its minimum the knob lies wholly in the slider's box; every part of it takes the pointer (up to the
  // toggle lying below it), the parts above and below the thin box too.
  const float knobAtMin = -kTrackHalf;
  for (const Vec2 part :
       {At(knobAtMin, 200), At(knobAtMin - 0.9f * kKnob, 200),
        At(knobAtMin + 0.9f * kKnob, 200 - 0.9f * kKnob), At(knobAtMin, 200 + 0.45f * kKnob)}) {
    ASSERT_NE(input.TargetAt(part), nullptr);
    EXPECT_EQ(input.TargetAt(part)->Name(), "slider");
  }
  struct Case {
    float grab;  // where on the knob the pointer goes down, from its centre
  };
  for (const Case c : {Case{0.0f}, Case{-0.8f * kKnob}, Case{0.8f * kKnob}}) {
    SCOPED_TRACE(c.grab);
    slider->SetValue(0.0f);
    input.PointerDown(1, At(knobAtMin + c.grab, 200));
    EXPECT_FLOAT_EQ(slider->Value(), 0.0f);  // taken, not moved
    // A tenth of the track to the right moves the value by a tenth, wherever the knob was taken.
    input.PointerMove(1, At(knobAtMin + c.grab + 0.2f * kTrackHalf, 200));
    EXPECT_NEAR(slider->Value(), 10.0f, 1e-3f);
    input.PointerUp(1, At(knobAtMin + c.grab + 0.2f * kTrackHalf, 200));
    EXPECT_NEAR(slider->Value(), 10.0f, 1e-3f);
  }
  // At its maximum the knob stays inside the box (and so on the screen) too.
  slider->SetValue(100.0f);
  input.PointerDown(2, At(kTrackHalf + 0.8f * kKnob, 200));
  EXPECT_FLOAT_EQ(slider->Value(), 100.0f);
  EXPECT_LE(kTrackHalf + kKnob, 300.0f);
  input.PointerUp(2, At(kTrackHalf + 0.8f * kKnob, 200));
}

TEST_F(InputRouterTest, AToggleSwitchesWhenThePointerGoesUpOverIt) {
  int notified = 0;
  toggle->onValueChanged = [&](bool) { ++notified; };
  input.PointerDown(1, At(-300, 500));
  EXPECT_FALSE(toggle->IsOn());
  input.PointerUp(1, At(-300 + 50, 500));  // still within its touch area
  EXPECT_TRUE(toggle->IsOn());
  input.PointerDown(1, At(-300, 500));
  input.PointerUp(1, At(300, 0));  // moved away: no switch
  EXPECT_TRUE(toggle->IsOn());
  toggle->SetInteractable(false);
  input.PointerDown(1, At(-300, 500));
  input.PointerUp(1, At(-300, 500));
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(notified, 1);
}

TEST(InputRouter, SmallTogglesCloseTogetherEachKeepTheirOwnArea) {
  // Two rows of toggles shorter than a finger is wide, nearer to each other than the least touch size.
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& screen = scene.AddRoot("screen");
  screen.size = kScreen;
  screen.Add<Image>(Colour{0, 0, 0, 1});
  for (int row = 0; row < 2; ++row) {
    Element& e = screen.AddChild("row" + std::to_string(row));
    e.position = {0, 80.0f * static_cast<float>(row), 0};
    e.size = {300, 70};
    e.Add<Toggle>();
  }
  scene.Load();
  InputRouter input(scene, kScreen);
  const struct {
    float y;
    const char* row;
  } cases[] = {
      {-30, "row0"}, {30, "row0"},   // inside row 0, also inside row 1's grown area
      {50, "row1"},  {110, "row1"},  // inside row 1, also inside row 0's grown area
      {38, "row0"},  {43, "row1"},   // in the gap: the nearer one
      {-55, "row0"}, {135, "row1"},  // outside both, within the least touch size of one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const Element* hit = input.TargetAt(At(0, c.y));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Name(), c.row);
  }
}

TEST_F(InputRouterTest, ATapInAToggleGroupChoosesAndNeverSwitchesOff) {
  auto tap = [&](float x) {
    input.PointerDown(1, At(x, 300));
    input.PointerUp(1, At(x, 300));
  };
  tap(-300);  // the one that is on
  EXPECT_TRUE(choices[0]->IsOn());
  EXPECT_FALSE(choices[1]->IsOn());
  tap(-100);
  EXPECT_FALSE(choices[0]->IsOn());
  EXPECT_TRUE(choices[1]->IsOn());
}

// Any other control acts when the pointer is let go over it; slid off first, it does nothing. Its pressed
// look follows the pointer off and back on, hit-tested on each move.
TEST_F(InputRouterTest, AControlActsWhenLetGoOverItAndItsLookFollowsThePointer) {
  for (const char* name : {"btnMenu", "btnClose"})
    scene.FindByName(name)->Get<Control>()->leastPressedLook_sec = 0.0f;
  const Vec2 on = At(440, -860), beside = At(440, -860 + 200);
  input.PointerDown(1, on);
  EXPECT_EQ(Take(), "");
  EXPECT_TRUE(Looks("btnMenu"));
  input.PointerMove(1, beside);
  EXPECT_FALSE(Looks("btnMenu"));
  input.PointerUp(1, beside);
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(scene.FindByName("panel_Menu")->ActiveSelf());

  input.PointerDown(1, on);
  input.PointerMove(1, beside);
  input.PointerMove(1, on);  // back on before it is let go
  EXPECT_TRUE(Looks("btnMenu"));
  input.PointerUp(1, on);
  EXPECT_EQ(Take(), "btnMenu+ ");
  EXPECT_TRUE(scene.FindByName("panel_Menu")->ActiveSelf());

  // An up without a move before it is hit-tested where it comes; a cancel acts on nothing.
  input.PointerDown(2, At(0, 600));
  input.PointerUp(2, At(0, 200));
  input.PointerDown(3, At(0, 600));
  input.CancelPointers();
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(Looks("btnClose"));
  input.PointerDown(4, At(0, 600));
  input.PointerUp(4, At(0, 600));
  EXPECT_EQ(Take(), "btnClose+ ");
}

// A control over others that yields to them (the game-over card over the game buttons) takes a pointer only
// where no control lies under it.
TEST_F(InputRouterTest, AYieldingControlTakesOnlyWhatNothingUnderItTakes) {
  Element& card = AddControl(*scene.FindByName("screen"), "card", {0, 775}, {900, 400}, "Count", {},
                             Control::ActsOn::Press);
  card.Get<Control>()->yieldsToControlsBelow = true;
  EXPECT_EQ(input.TargetAt(At(-300, 700))->Name(), "gameButtons[0]");
  EXPECT_EQ(input.TargetAt(At(0, 775))->Name(), "centerControl");
  EXPECT_EQ(input.TargetAt(At(-420, 775))->Name(), "card");  // nothing but the screen's backdrop under it
  card.Get<Control>()->yieldsToControlsBelow = false;
  EXPECT_EQ(input.TargetAt(At(-300, 700))->Name(), "card");
}

TEST(ScreenGeometry, PositionsAreCentresRelativeToTheParentScaledFromAbove) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.position = {100, 0, 0};
  root.scale = 2.0f;
  Element& child = root.AddChild("child");
  child.position = {10, -20, 0};
  child.size = {30, 40};
  child.scale = 0.5f;
  const ScreenBox box = BoxOnScreen(child, kScreen);
  EXPECT_FLOAT_EQ(box.centre.x, 540 + 100 + 20);
  EXPECT_FLOAT_EQ(box.centre.y, 960 - 40);
  EXPECT_FLOAT_EQ(box.half.x, 15);
  EXPECT_FLOAT_EQ(box.half.y, 20);
}

TEST_F(InputRouterTest, WhatAPointerHoldsIsHeldUntilItGoesUpOrThePointersAreCancelled) {
  Control& a = *scene.FindByName("a")->Get<Control>();
  input.PointerDown(1, At(-300, -600));
  input.PointerDown(2, At(0, 200));
  input.PointerDown(3, At(-300, 500));
  EXPECT_TRUE(a.Held());
  EXPECT_TRUE(slider->Held());
  EXPECT_TRUE(toggle->Held());
  input.PointerMove(2, At(100, 200));
  EXPECT_TRUE(slider->Held());  // a drag holds on
  input.PointerUp(2, At(100, 200));
  input.PointerUp(3, At(-300, 500));
  EXPECT_FALSE(slider->Held());
  EXPECT_FALSE(toggle->Held());
  EXPECT_TRUE(a.Held());
  // Focus lost: every hold ends, the control's with its release.
  input.PointerDown(2, At(0, 200));
  input.CancelPointers();
  EXPECT_FALSE(a.Held());
  EXPECT_FALSE(slider->Held());
  EXPECT_EQ(Take(), "a+ a- ");
}

}  // namespace
}  // namespace vorlune
