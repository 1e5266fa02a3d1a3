// The symbols on the game buttons: off on a first run, switched on and off at once from the Colours screen,
// lit with their buttons, and carried along with their colours by a Shift game.
#include "prefs/key_symbols.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/colour.h"
#include "prefs/player_preferences.h"

namespace vorlune::testing {
namespace {

class KeySymbolsTest : public GameFixture {
 protected:
  // The symbols of button k: on its face, on its pressed look and on its flash.
  std::array<Element*, 3> SymbolsOf(int k) {
    const std::string button = "gameButtons[" + std::to_string(k) + "]";
    return {&Named(button + "_symbol"), &Named(button + "_pressed_symbol"),
            &Named("buttonShade[" + std::to_string(k) + "]_symbol")};
  }
  void Call(const std::string& name) {
    Named(name).Get<Control>()->Invoke();
    scene.Step(dt);
  }
  static Image::Shape ShapeOf(const Element& e) { return e.Get<Image>()->GetShape(); }
  static const Colour& ColourOf(const Element& e) { return e.Get<Image>()->GetColour(); }
};

TEST_F(KeySymbolsTest, OffOnAFirstRunAndSwitchedOnAndOffAtOnceFromTheColoursScreen) {
  Boot();
  std::set<Image::Shape> shapes;
  for (int k = 0; k < 4; ++k) {
    for (Element* symbol : SymbolsOf(k)) {
      EXPECT_FALSE(symbol->ActiveSelf()) << symbol->Name();
      EXPECT_EQ(ShapeOf(*symbol), KeySymbols::kShapes[static_cast<std::size_t>(k)]) << symbol->Name();
    }
    shapes.insert(ShapeOf(*SymbolsOf(k)[0]));
  }
  EXPECT_EQ(shapes.size(), 4u);  // one of its own for every button

  Wait(1.0);  // past the welcome jingle, which flashes the buttons
  Named("screen_Colors").SetActive(true);
  scene.Step(dt);
  EXPECT_TRUE(Named("goButtonSymbolsState[0]").ActiveSelf());
  EXPECT_FALSE(Named("goButtonSymbolsState[1]").ActiveSelf());
  Call("buttonSymbols_On");
  EXPECT_EQ(hp.UntracedStore().GetInt("ButtonSymbols", -1), 1);
  EXPECT_TRUE(Named("goButtonSymbolsState[1]").ActiveSelf());
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(k);
    EXPECT_TRUE(Named("gameButtons[" + n + "]_symbol").ActiveInTree());  // on the board, behind the screen
    EXPECT_TRUE(Named("colorButtons[" + n + "]_symbol").ActiveInTree());
    EXPECT_FALSE(Named("buttonShade[" + n + "]_symbol").ActiveInTree());  // until its flash shows
  }
  Call("buttonSymbols_Off");
  EXPECT_EQ(hp.UntracedStore().GetInt("ButtonSymbols", -1), 0);
  EXPECT_FALSE(Named("gameButtons[2]_symbol").ActiveSelf());
  EXPECT_FALSE(Named("colorButtons[2]_symbol").ActiveSelf());
  EXPECT_FALSE(Named("buttonShade[2]_symbol").ActiveSelf());
}

TEST_F(KeySymbolsTest, EachSymbolLightsWithItsButtonHeldOrFlashed) {
  hp.UntracedStore().SetInt("ButtonSymbols", 1);
  Boot();
  Wait(1.0);  // past the welcome jingle
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const auto symbols = SymbolsOf(k);
    const Colour face = ColourOf(Named("gameButtons[" + std::to_string(k) + "]"));
    EXPECT_TRUE(symbols[0]->ActiveInTree());
    EXPECT_EQ(ColourOf(*symbols[0]), MarkColour(face));

    // Held: the pressed look covers the face, its own symbol lit with it, in the same frame.
    Control* control = Named("gameButtons[" + std::to_string(k) + "]").Get<Control>();
    control->Press();
    EXPECT_TRUE(symbols[1]->ActiveInTree());
    EXPECT_EQ(ColourOf(*symbols[1]), MarkColour(LitColour(face)));
    EXPECT_GE(ContrastRatio(ColourOf(*symbols[1]), LitColour(face)), kMarkContrast);
    control->Release();
    Wait(0.2);
    EXPECT_FALSE(symbols[1]->ActiveInTree());

    // Flashed: the same on the flash.
    gm->buttonShade[static_cast<std::size_t>(k)]->SetActive(true);
    EXPECT_TRUE(symbols[2]->ActiveInTree());
    EXPECT_EQ(ColourOf(*symbols[2]), MarkColour(LitColour(face)));
    gm->buttonShade[static_cast<std::size_t>(k)]->SetActive(false);
  }

  // A new colour: the symbols follow it on the next fixed tick, plain and lit.
  PlayerPreferences::Instance->SetButton_Color(1, {0.2f, 0.4f, 0.6f, 1.0f});
  Wait(Scene::kFixedTick * 2);
  const Colour face = ColourOf(Named("gameButtons[1]"));
  EXPECT_EQ(ColourOf(*SymbolsOf(1)[0]), MarkColour(face));
  gm->buttonShade[1]->SetActive(true);
  EXPECT_EQ(ColourOf(*SymbolsOf(1)[2]), MarkColour(LitColour(face)));
}

// Shift moves the colours and the sequence follows them: so do the symbols, whichever way the colours go.
TEST_F(KeySymbolsTest, InAShiftGameEverySymbolGoesWithItsColourAndComesBackAtTheEnd) {
  hp.UntracedStore().SetInt("ButtonSymbols", 1);
  Boot();
  const std::array<Colour, 4> colours = gm->keyColor;
  for (int shiftMode : {1, 3}) {
    SCOPED_TRACE(shiftMode);
    gm->gameMode = GameManager::Shift;
    gm->thisShiftMode = shiftMode;
    StartAGame();
    bool moved = false;
    for (int round = 0; round < 3; ++round) {
      PlayRound();
      ASSERT_TRUE(WaitForAwaitedKey());
      for (int b = 0; b < 4; ++b) {
        const int key = gm->keySymbols->SymbolOn(b);
        moved = moved || key != b;
        EXPECT_EQ(ColourOf(*gm->gameButtons[static_cast<std::size_t>(b)]),
                  colours[static_cast<std::size_t>(key)])
            << b;
        for (Element* symbol : SymbolsOf(b))
          EXPECT_EQ(ShapeOf(*symbol), KeySymbols::kShapes[static_cast<std::size_t>(key)]) << symbol->Name();
      }
    }
    EXPECT_TRUE(moved);
    Press(WrongKey());  // a wrong key ends the game
    Wait(0.1);
    ASSERT_TRUE(gm->gameOver);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(gm->keySymbols->SymbolOn(b), b);
      EXPECT_EQ(ShapeOf(*SymbolsOf(b)[0]), KeySymbols::kShapes[static_cast<std::size_t>(b)]);
    }
    Wait(3.0);  // the game-over card's reveal
  }
}

}  // namespace
}  // namespace vorlune::testing
