// Keys on the whole game screen: which key does what on which screen on top, the back key's order, the focus
// that the arrows move and Enter presses, and the Quit question.
#include "screens/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/colour_picker.h"

namespace vorlune {
namespace {

using testing::GameFixture;

class Keys : public GameFixture {
 protected:
  Keys() { hp.trace.SetKeepLines(true); }

  void Start() {
    Boot();
    keys = scene.AllOfKind<KeyNavigator>().front();
    Wait(1.0);  // a centre key in the first half second would count as a double tap
  }
  // A key pressed and let go, as a front end hands it over, then a frame.
  void Key(NavKey key) {
    keys->KeyDown(key);
    keys->KeyUp(key);
    scene.Step(dt);
  }
  void Tap(const std::string& name) {
    Control* c = Named(name).Get<Control>();
    c->Press();
    c->Release();
    scene.Step(dt);
  }
  std::string Top() const {
    const ScreenLayer* top = keys->TopLayer();
    return top != nullptr ? top->GetElement().Name() : "";
  }
  std::string FocusedName() const {
    const Element* e = keys->Focused();
    return e != nullptr ? e->Name() : "";
  }
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const Element* e : keys->TopLayer()->FocusOrder())
      names.push_back(e->Name());
    return names;
  }
  // Presses Down until the named element has the focus; false when it never comes.
  bool FocusOn(const std::string& name) {
    for (int i = 0; i < 60; ++i) {
      if (FocusedName() == name) return true;
      Key(NavKey::Down);
    }
    return false;
  }
  bool Shown(const std::string& name) { return Named(name).ActiveInTree(); }
  std::size_t Count(const std::string& text) const { return Lines(text).size(); }
  std::size_t QuitLines() const {
    const auto lines = Lines(" quit");
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.size() >= 5 && l.compare(l.size() - 5, 5, " quit") == 0;
    }));
  }
  // Whether two elements' boxes meet on the screen (the layout scales nothing here).
  bool Overlap(const std::string& a, const std::string& b) {
    const auto centre = [](const Element& e) {
      Vec2 c{};
      for (const Element* at = &e; at != nullptr; at = at->Parent()) {
        c.x += at->position.x;
        c.y += at->position.y;
      }
      return c;
    };
    const Element& x = Named(a);
    const Element& y = Named(b);
    const Vec2 cx = centre(x), cy = centre(y);
    return std::abs(cx.x - cy.x) * 2 < x.size.x + y.size.x && std::abs(cx.y - cy.y) * 2 < x.size.y + y.size.y;
  }

  KeyNavigator* keys = nullptr;
};

// The screens a key can find on top, each reached as a player reaches it.
enum class On { Board, Card, Menu, Sound, ColourDialog, QuitQuestion };

struct RoutingCase {
  On on;
  NavKey key;
  const char* topAfter;
  const char* gameKey;  // the Button_Pressed the key raised, "" for none
  bool startsAGame;
};

// A case's name: the screen on top and the key, as in Menu_Back.
std::string NameOf(const RoutingCase& c) {
  constexpr const char* kOn[] = {"Board", "Card", "Menu", "Sound", "ColourDialog", "QuitQuestion"};
  constexpr const char* kKeys[] = {"Button0", "Button1", "Button2", "Button3", "Centre", "Back",
                                   "Up",      "Down",    "Left",    "Right",   "Enter"};
  return std::string(kOn[static_cast<int>(c.on)]) + "_" + kKeys[static_cast<int>(c.key)];
}
void PrintTo(const RoutingCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class KeyRouting : public Keys, public ::testing::WithParamInterface<RoutingCase> {
 protected:
  void Reach(On on) {
    switch (on) {
      case On::Board:
        return;
      case On::Card:
        // A game left unanswered: lost once its answer time is over, then the card shows.
        Tap("centerControl");
        for (int i = 0; i < 1000 && !Shown("gameOverCard"); ++i)
          scene.Step(0.02);
        ASSERT_TRUE(Shown("gameOverCard"));
        Wait(1.0);
        return;
      case On::Menu:
        Tap("btnMenu");
        return;
      case On::Sound:
        Tap("btnMenu");
        Tap("btnSound");
        return;
      case On::ColourDialog:
        Tap("btnMenu");
        Tap("btnColors");
        Tap("colorButtons[0]");
        return;
      case On::QuitQuestion:
        Tap("btnMenu");
        Tap("btnQuit");
        return;
    }
  }
};

TEST_P(KeyRouting, AKeyActsOnTheScreenOnTopOnly) {
  const RoutingCase& c = GetParam();
  Start();
  Reach(c.on);
  if (HasFatalFailure()) return;
  const int language = hp.UntracedStore().GetInt("GameLanguage", -1);
  const float tone = Named("sldTone[1]").Get<Slider>()->Value();
  const std::size_t pressesBefore = Count("event Button_Pressed ");
  const std::size_t startsBefore = Count("event Button_Pressed_Center");

  Key(c.key);
  Wait(0.6);  // a centre tap is told half a second later

  EXPECT_EQ(Top(), c.topAfter);
  const std::vector<std::string> presses = Lines("event Button_Pressed ");
  if (*c.gameKey == '\0') {
    EXPECT_EQ(presses.size(), pressesBefore);
  } else {
    ASSERT_EQ(presses.size(), pressesBefore + 1);
    EXPECT_NE(presses.back().find(std::string("Button_Pressed ") + c.gameKey), std::string::npos);
  }
  EXPECT_EQ(Count("event Button_Pressed_Center") > startsBefore, c.startsAGame);
  // Whatever lies where the game buttons are is left alone.
  EXPECT_EQ(hp.UntracedStore().GetInt("GameLanguage", -1), language);
  EXPECT_EQ(Named("sldTone[1]").Get<Slider>()->Value(), tone);
  EXPECT_FALSE(hp.quitRequested);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyRouting,
    ::testing::Values(RoutingCase{On::Board, NavKey::Button0, "gameScreen", "0", false},
                      RoutingCase{On::Board, NavKey::Button2, "gameScreen", "2", false},
                      RoutingCase{On::Board, NavKey::Centre, "gameScreen", "", true},
                      RoutingCase{On::Board, NavKey::Enter, "gameScreen", "", true},
                      RoutingCase{On::Board, NavKey::Down, "gameScreen", "", false},
                      RoutingCase{On::Board, NavKey::Back, "panel_Menu", "", false},
                      RoutingCase{On::Card, NavKey::Button0, "gameScreen", "0", false},
                      RoutingCase{On::Card, NavKey::Button3, "gameScreen", "3", false},
                      RoutingCase{On::Card, NavKey::Centre, "gameScreen", "", true},
                      RoutingCase{On::Card, NavKey::Back, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Button0, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Button1, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Button2, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Button3, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Centre, "panel_Menu", "", false},
                      RoutingCase{On::Menu, NavKey::Back, "gameScreen", "", false},
                      RoutingCase{On::Sound, NavKey::Button1, "screen_Sound", "", false},
                      RoutingCase{On::Sound, NavKey::Centre, "screen_Sound", "", false},
                      RoutingCase{On::Sound, NavKey::Back, "panel_Menu", "", false},
                      RoutingCase{On::ColourDialog, NavKey::Button3, "colourDialog", "", false},
                      RoutingCase{On::ColourDialog, NavKey::Back, "screen_Colors", "", false},
                      RoutingCase{On::QuitQuestion, NavKey::Button0, "panel_QuitQuestion", "", false},
                      RoutingCase{On::QuitQuestion, NavKey::Centre, "panel_QuitQuestion", "", false},
                      RoutingCase{On::QuitQuestion, NavKey::Back, "panel_Menu", "", false}),
    [](const auto& p) { return NameOf(p.param); });

TEST_F(Keys, TheBackKeyClosesOneScreenAtATimeThenTheMenuThenOpensItAgain) {
  Start();
  Tap("btnMenu");
  Tap("btnColors");
  Tap("colorButtons[2]");
  auto* picker = Named("colourPicker").Get<ColourPicker>();
  ASSERT_TRUE(picker->IsOpen());
  const Colour before = gm->keyColor[2];
  int presses = 0;
  for (const char* expected : {"screen_Colors", "panel_Menu", "gameScreen", "panel_Menu"}) {
    SCOPED_TRACE("back key press " + std::to_string(++presses));
    Key(NavKey::Back);
    EXPECT_EQ(Top(), expected);
  }
  // The dialog was cancelled, not confirmed with an edit.
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(gm->keyColor[2], before);
  EXPECT_FALSE(Shown("screen_Colors"));
}

TEST_F(Keys, ArrowsWalkTheMenuInReadingOrderAndEnterPressesWhatHasTheFocus) {
  Start();
  Key(NavKey::Back);
  ASSERT_EQ(Top(), "panel_Menu");
  EXPECT_EQ(FocusedName(), "") << "no focus until an arrow key";
  // While idle: the mode slider, the six mode names, the six languages, the openers and Quit in rows, Close.
  const std::vector<std::string> order = Order();
  const std::vector<std::string> expected = {"sldGameMode",
                                             "modeChoice[0]",
                                             "modeChoice[1]",
                                             "modeChoice[2]",
                                             "modeChoice[3]",
                                             "modeChoice[4]",
                                             "modeChoice[5]",
                                             "tglGameLanguage[0]",
                                             "tglGameLanguage[1]",
                                             "tglGameLanguage[2]",
                                             "tglGameLanguage[3]",
                                             "tglGameLanguage[4]",
                                             "tglGameLanguage[5]",
                                             "btnSound",
                                             "btnColors",
                                             "btnAchievements",
                                             "btnHighScores",
                                             "btnAbout",
                                             "btnQuit",
                                             "btnCloseMenu"};
  EXPECT_EQ(order, expected);

  Key(NavKey::Down);
  EXPECT_EQ(FocusedName(), "sldGameMode");
  Key(NavKey::Up);
  EXPECT_EQ(FocusedName(), "btnCloseMenu") << "the order wraps round";
  Key(NavKey::Down);
  // Left and right move a focused slider by one step: Challenge shows its player slider, next in the order.
  Key(NavKey::Right);
  EXPECT_EQ(gm->gameMode, 1);
  EXPECT_EQ(hp.UntracedStore().GetInt("GameMode", -1), 1);
  Key(NavKey::Left);
  Key(NavKey::Left);
  EXPECT_EQ(gm->gameMode, 0) << "the slider stops at its minimum";
  Key(NavKey::Right);
  Key(NavKey::Down);
  EXPECT_EQ(FocusedName(), "modeChoice[0]");
  Key(NavKey::Right);  // not a slider: the next in the order
  EXPECT_EQ(FocusedName(), "modeChoice[1]");
  Key(NavKey::Enter);
  EXPECT_EQ(gm->gameMode, 1) << "Enter chose Challenge again";
  ASSERT_TRUE(FocusOn("sldPlayers"));
  Key(NavKey::Right);
  EXPECT_EQ(gm->playersQty, 2);

  // Enter on a language toggle switches the language.
  ASSERT_TRUE(FocusOn("tglGameLanguage[3]"));
  Key(NavKey::Enter);
  EXPECT_EQ(hp.UntracedStore().GetInt("GameLanguage", -1), 4);

  // Enter on an opener opens its screen, which starts without a focus; back in the menu the focus is where
  // it was. Once the menu closes it forgets it.
  ASSERT_TRUE(FocusOn("btnAbout"));
  Key(NavKey::Enter);
  EXPECT_EQ(Top(), "screen_About");
  EXPECT_EQ(FocusedName(), "");
  for (const std::string& name : Order())
    EXPECT_EQ(name.find("btnCode"), std::string::npos) << "the hidden code keys take no focus";
  Key(NavKey::Down);
  EXPECT_NE(FocusedName(), "");
  Key(NavKey::Back);
  EXPECT_EQ(FocusedName(), "btnAbout");
  Key(NavKey::Back);
  Key(NavKey::Back);
  EXPECT_EQ(Top(), "panel_Menu");
  EXPECT_EQ(FocusedName(), "");
  // The pointer takes the ring away.
  Key(NavKey::Down);
  keys->ClearFocus();
  EXPECT_EQ(FocusedName(), "");
}

TEST_F(Keys, WhileAGameRunsTheDisabledModeSliderTakesNoFocusAndEndGameComesFirst) {
  Start();
  Tap("centerControl");
  Wait(0.6);
  Key(NavKey::Back);
  ASSERT_EQ(Top(), "panel_Menu");
  const std::vector<std::string> order = Order();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "btnEndGame");
  EXPECT_EQ(std::count(order.begin(), order.end(), "sldGameMode"), 0) << "a disabled slider takes no focus";
  Key(NavKey::Down);
  Key(NavKey::Enter);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_EQ(Top(), "gameScreen");
}

TEST_F(Keys, QuitAsksOnceAndOnlyYesQuits) {
  Start();
  Tap("btnMenu");
  // The menu's Quit lies nowhere near the Close control of the screens it opens, nor near the question's
  // answers: a second tap where Close or Quit was finds neither.
  for (const char* other : {"screen_Sound_close", "screen_Colors_close", "screen_HighScores_close",
                            "screen_About_close", "btnQuitYes", "btnQuitNo"})
    EXPECT_FALSE(Overlap("btnQuit", other)) << other;

  // No: the question goes, the menu stays, nothing quits. The focus starts on no.
  Tap("btnQuit");
  EXPECT_EQ(Top(), "panel_QuitQuestion");
  EXPECT_EQ(Named("txtQuitQuestion").Get<TextLabel>()->GetText(), "Quit?");
  EXPECT_EQ(FocusedName(), "btnQuitNo");
  Key(NavKey::Enter);
  EXPECT_EQ(Top(), "panel_Menu");
  // The back key is no too.
  Tap("btnQuit");
  Key(NavKey::Back);
  EXPECT_EQ(Top(), "panel_Menu");
  EXPECT_FALSE(hp.quitRequested);
  EXPECT_EQ(QuitLines(), 0u);

  // Yes quits, once.
  Tap("btnQuit");
  Key(NavKey::Left);
  EXPECT_EQ(FocusedName(), "btnQuitYes");
  Key(NavKey::Enter);
  EXPECT_TRUE(hp.quitRequested);
  EXPECT_EQ(QuitLines(), 1u);
}

// The focused element is the layer's only while it is one of the layer's focusable elements: shown, taking
// input, not set aside, not under a layer of its own, still in the tree. Whatever happens to it, Focused()
// answers as the focusable list does, and never touches an element that has gone.
TEST(ScreenLayerFocus, TheFocusHoldsOnlyWhileItsElementIsFocusable) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("layer");
  ScreenLayer& layer = root.Add<ScreenLayer>();
  Element& group = root.AddChild("group");
  Element& target = group.AddChild("target");
  Control& control = target.Add<Control>("Target", [] {});
  Element& sub = root.AddChild("sub");
  sub.Add<ScreenLayer>();
  Element& nested = sub.AddChild("nested");
  nested.Add<Control>("Nested", [] {});
  scene.Load();

  const auto agrees = [&](Element& focus, bool expected, const char* what) {
    SCOPED_TRACE(what);
    layer.SetFocus(&focus);
    const std::vector<Element*> focusable = layer.Focusable();
    EXPECT_EQ(std::find(focusable.begin(), focusable.end(), &focus) != focusable.end(), expected);
    EXPECT_EQ(layer.Focused(), expected ? &focus : nullptr);
  };
  agrees(target, true, "focused");
  agrees(nested, false, "under a layer of its own");
  group.SetActive(false);
  agrees(target, false, "a parent hidden");
  group.SetActive(true);
  control.SetInteractable(false);
  agrees(target, false, "not taking input");
  control.SetInteractable(true);
  layer.unfocusable.push_back(&target);
  agrees(target, false, "set aside");
  layer.unfocusable.clear();
  agrees(target, true, "focusable again");
  scene.Remove(group);
  agrees(target, false, "leaving the tree");
  scene.Step(0.02);
  EXPECT_EQ(layer.Focused(), nullptr) << "gone";
  layer.SetFocus(&nested);
  root.SetActive(false);
  EXPECT_EQ(layer.Focused(), nullptr) << "a layer that is not shown has no focus";
}

}  // namespace
}  // namespace vorlune
