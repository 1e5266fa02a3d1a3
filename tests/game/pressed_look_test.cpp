// Every touch answers at once: held game buttons show their lit look in every state of the game, and every
// control of the layout has a pressed look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/keypress_manager.h"
#include "game_fixture.h"
#include "platform/colour.h"
#include "platform/screen_geometry.h"
#include "prefs/player_preferences.h"
#include "screens/draw_list.h"
#include "screens/layout.h"

namespace vorlune::testing {
namespace {

class PressedLookTest : public GameFixture {
 protected:
  PressedLookTest() : GameFixture(100.0, 3) {}

  Control& Button(int key) { return *Named("gameButtons[" + std::to_string(key) + "]").Get<Control>(); }
  void Hold(int key) {
    Control* c = &Button(key);
    scene.PostInput([c] { c->Press(); });
    observer.Answered();
  }
  void LetGo(int key) {
    Control* c = &Button(key);
    scene.PostInput([c] { c->Release(); });
  }
  bool HeldLit(int key) { return Button(key).pressedLook->ActiveInTree(); }
  bool Flashing(int key) { return gm->buttonShade[static_cast<std::size_t>(key)]->ActiveInTree(); }
  Colour ColourOf(const std::string& name) { return Named(name).Get<Image>()->GetColour(); }

  // Holds the key for a moment: lit in the very frame that delivers the press, unlit once it is released.
  void ExpectLitWhileHeld(int key, const std::string& state) {
    ASSERT_FALSE(HeldLit(key)) << state;
    Hold(key);
    scene.Step(dt);
    EXPECT_TRUE(HeldLit(key)) << state;
    EXPECT_EQ(ColourOf(Button(key).pressedLook->Name()),
              LitColour(ColourOf("gameButtons[" + std::to_string(key) + "]")))
        << state;
    Wait(0.3);
    EXPECT_TRUE(HeldLit(key)) << state;
    LetGo(key);
    scene.Step(dt);
    EXPECT_FALSE(HeldLit(key)) << state;
  }
};

TEST_F(PressedLookTest, AHeldButtonIsLitWhenIdleAnsweringInTuneAndAddingAChallengeKey) {
  Boot();
  Wait(1.0);  // past the welcome jingle
  ExpectLitWhileHeld(1, "idle");

  TapCentre();  // Classic
  Wait(0.5 + 1.5 + 0.05);
  ASSERT_TRUE(WaitForAwaitedKey());
  ExpectLitWhileHeld(AnswerKey(), "answering");  // the right key, held
  ASSERT_TRUE(gm->gameOver == false);
  ASSERT_TRUE(WaitForAwaitedKey());
  ExpectLitWhileHeld(WrongKey(), "a wrong answer");
  Wait(1.0);
  ASSERT_TRUE(gm->gameOver);
  ExpectLitWhileHeld(2, "after the game");

  gm->gameMode = GameManager::Tune;
  TapCentre();
  Wait(0.6);
  ASSERT_TRUE(Named("centerPlayData[2]").ActiveInTree());
  ExpectLitWhileHeld(3, "Tune");
  gm->EndTuneMode();

  // Challenge, two players: the first person adds a key at once.
  gm->gameMode = GameManager::Challenge;
  gm->playersQty = 2;
  Wait(1.0);
  TapCentre();
  Wait(0.5 + 1.5 + 0.1);
  ASSERT_EQ(gm->AwaitedKey(), -1);
  ASSERT_TRUE(gm->gameSequence.empty());
  ExpectLitWhileHeld(0, "adding a Challenge key");
  EXPECT_EQ(gm->gameSequence, "0");
}

TEST_F(PressedLookTest, AFlashEndingUnderAFingerLeavesTheButtonLitAndTheFlashKeepsItsTimes) {
  Boot();
  Wait(1.0);
  TapCentre();
  Wait(0.5 + 1.5 - 0.1);
  // The first key of the sequence flashes as the countdown ends.
  int key = -1;
  for (int i = 0; i < 100 && key < 0; ++i) {
    scene.Step(dt);
    for (int k = 0; k < 4; ++k) {
      if (Flashing(k)) key = k;
    }
  }
  ASSERT_GE(key, 0);
  const double flashFrom = scene.Time();
  Hold(key);
  while (Flashing(key))
    scene.Step(dt);
  // The flash ends when it always does (0.4 s), and the finger keeps the button lit.
  EXPECT_NEAR(scene.Time() - flashFrom, 0.4, dt + 1e-6);
  EXPECT_TRUE(HeldLit(key));
  EXPECT_EQ(ColourOf(gm->buttonShade[static_cast<std::size_t>(key)]->Name()),
            ColourOf(Button(key).pressedLook->Name()));  // flashed and held look alike
  LetGo(key);
  scene.Step(dt);
  EXPECT_FALSE(HeldLit(key));
  EXPECT_FALSE(Flashing(key));
}

TEST_F(PressedLookTest, TheCentreLooksPressedFromTheTapUntilTheGameAnswersIt) {
  Boot();
  Wait(1.0);
  Control& centre = *Named("centerControl").Get<Control>();
  TapCentre();  // a quick tap: pressed and let go at once
  scene.Step(dt);
  const double tappedAt = scene.Time();
  EXPECT_TRUE(centre.pressedLook->ActiveInTree());
  while (!Named("center_Game").ActiveInTree() && scene.Time() < tappedAt + 2.0) {
    EXPECT_TRUE(centre.pressedLook->ActiveInTree()) << scene.Time() - tappedAt;
    scene.Step(dt);
  }
  EXPECT_NEAR(scene.Time() - tappedAt, KeypressManager::doubleClickTime, dt + 1e-6);
  EXPECT_FALSE(centre.pressedLook->ActiveInTree());
}

TEST_F(PressedLookTest, TheLitLookFollowsTheButtonColour) {
  Boot();
  Wait(1.0);
  Hold(0);
  scene.Step(dt);
  const Colour pastel = Quantised({186 / 255.0f, 1.0f, 201 / 255.0f, 1.0f});
  PlayerPreferences::Instance->SetButton_Color(0, pastel);
  gm->LoadPlayerPreferences();
  Wait(0.05);
  EXPECT_EQ(ColourOf("gameButtons[0]"), pastel);
  EXPECT_EQ(ColourOf("gameButtons[0]_pressed"), LitColour(pastel));
  LetGo(0);
  scene.Step(dt);
  // The flash takes the same look the moment it shows.
  gm->buttonShade[0]->SetActive(true);
  EXPECT_EQ(ColourOf("buttonShade[0]"), LitColour(pastel));
}

// The lit look is a highlight, as the screen draws it for every colour a button can have: every palette of
// the colours screen, the first-run and the reset colours, a pale one and white, as the store keeps them (8
// bits a channel). Its face is never darker than the button's (brighter unless the button is white already);
// it stands apart by a contrast ratio of 1.5, or, where brightening gains too little, a white glow around the
// face (on the dark board) keeps it plain: 3:1 against the background, and no darker than the face.
TEST_F(PressedLookTest, EveryPaletteAndTheDefaultColoursLightUpBrighterAndPlainly) {
  Boot();
  std::vector<std::pair<std::string, Colour>> colours;
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(k);
    colours.emplace_back("first run " + std::to_string(k), PlayerPreferences::kFirstRunColor[i]);
    colours.emplace_back("reset " + std::to_string(k), PlayerPreferences::kResetColor[i]);
  }
  int palettes = 0;
  for (; scene.FindByName("palette[" + std::to_string(palettes) + "]") != nullptr; ++palettes) {
    for (int k = 0; k < 4; ++k) {
      const std::string name = "palette[" + std::to_string(palettes) + "]_swatch[" + std::to_string(k) + "]";
      colours.emplace_back(name, ColourOf(name));
    }
  }
  EXPECT_GE(palettes, 4);
  colours.emplace_back("pale", Colour{0.95f, 0.9f, 0.8f, 1.0f});
  colours.emplace_back("white", Colour{1, 1, 1, 1});
  const Colour background = ColourOf("gameScreen");
  const auto brightness = [](const Colour& c) { return (c.r + c.g + c.b) / 3.0f; };
  int glowing = 0;
  for (const auto& [name, colour] : colours) {
    SCOPED_TRACE(name);
    const Colour shown = Quantised(colour.WithAlpha(1.0f));
    Named("gameButtons[1]").Get<Image>()->SetColour(shown);
    Named("buttonShade[1]").SetActive(true);
    scene.Step(dt);  // the lit look takes the colour on the fixed tick
    DrawList list;
    list.Build(scene, {kScreenWidth, kScreenHeight});
    const ScreenBox face = BoxOnScreen(Named("buttonShade[1]"), {kScreenWidth, kScreenHeight});
    // The fills drawn about the face's centre after its own image: a glow (larger) and the lit face.
    std::vector<DrawItem> fills;
    bool afterRest = false;
    for (const DrawItem& item : list.Items()) {
      if (item.kind != DrawItem::Kind::Fill || item.centre.x != face.centre.x ||
          item.centre.y != face.centre.y)
        continue;
      if (afterRest) fills.push_back(item);
      afterRest = afterRest || item.colour == shown;
    }
    ASSERT_FALSE(fills.empty());
    const Colour lit = fills.back().colour;
    EXPECT_EQ(fills.back().half.x, face.half.x);
    for (const auto& [l, s] :
         {std::pair{lit.r, shown.r}, std::pair{lit.g, shown.g}, std::pair{lit.b, shown.b}})
      EXPECT_GE(l, s) << ToHexRgb(shown) << " -> " << ToHexRgb(lit);
    if (brightness(shown) < 1.0f) {
      EXPECT_GT(brightness(lit), brightness(shown)) << ToHexRgb(shown);
    }
    if (ContrastRatio(shown, Quantised(lit)) >= 1.5f) {
      EXPECT_EQ(fills.size(), 1u) << ToHexRgb(shown) << ": no glow needed";
    } else {
      ++glowing;
      ASSERT_EQ(fills.size(), 2u) << ToHexRgb(shown) << " lights up with no glow";
      const DrawItem& glow = fills.front();
      EXPECT_GT(glow.half.x, face.half.x);
      EXPECT_GE(brightness(glow.colour), brightness(lit));
      EXPECT_GE(ContrastRatio(Lerp(background, glow.colour.WithAlpha(1.0f), glow.colour.a), background),
                3.0f);
    }
    Named("buttonShade[1]").SetActive(false);
  }
  EXPECT_GE(glowing, 3);  // the first-run yellow and green, and the pale ones, at least
}

TEST_F(PressedLookTest, EveryControlOfTheLayoutHasAPressedLookUnderItsCaptions) {
  Boot();
  int controls = 0;
  for (const Control* c : scene.AllOfKind<Control>()) {
    const Element& e = c->GetElement();
    if (e.Name().starts_with("btnCode[")) {
      // The code keys are invisible, pressed or not: nothing on them is drawn.
      EXPECT_EQ(c->pressedLook, nullptr) << e.Name();
      EXPECT_EQ(e.Get<Image>(), nullptr) << e.Name();
      EXPECT_TRUE(e.Children().empty()) << e.Name();
      continue;
    }
    ++controls;
    ASSERT_NE(c->pressedLook, nullptr) << e.Name();
    EXPECT_EQ(c->pressedLook->Parent(), &e) << e.Name();
    EXPECT_FALSE(c->pressedLook->ActiveSelf()) << e.Name();
    EXPECT_NE(c->pressedLook->Get<LitLook>(), nullptr) << e.Name();
    // Drawn before every other child but the symbol of the control's own face (which the look covers), so
    // that captions stay on top.
    const auto& children = e.Children();
    const auto look = std::find_if(children.begin(), children.end(),
                                   [&](const auto& child) { return child.get() == c->pressedLook; });
    for (auto child = children.begin(); child != look; ++child)
      EXPECT_EQ((*child)->Name(), e.Name() + "_symbol") << e.Name();
  }
  EXPECT_GT(controls, 30);
}

}  // namespace
}  // namespace vorlune::testing
