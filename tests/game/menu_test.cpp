// The menu panel: the mode slider and names, the option sliders, the languages, and the high-score and About
// screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game_fixture.h"
#include "prefs/player_preferences.h"

namespace vorlune {
namespace {

using testing::GameFixture;

// The tests share one path: OpenMenu brings the panel up, Move or a posted toggle change acts as
// the player, and the result is read back from three places that must agree: the named elements on
// screen, the fields of gm and the store behind hp.
class Menu : public GameFixture {
 protected:
  // Boots the game itself, so whatever a test wants the game to find in the store has to be
  // written before this call.
  void OpenMenu() {
    Boot();
    Wait(1.0);
    gm->MenuButtonPressed();
  }
  // The change is posted as scene input instead of being made here, so it takes effect only once
  // the scene runs; the short wait gives it that time. Without it the caller would read the old
  // state.
  void Move(const std::string& slider, float value) {
    Slider* s = Named(slider).Get<Slider>();
    scene.PostInput([s, value] { s->SetValue(value); });
    Wait(0.02);
  }
  bool Shown(const std::string& name) { return Named(name).ActiveInTree(); }
  std::string TextOf(const std::string& name) { return Named(name).Get<TextLabel>()->GetText(); }
};

TEST_F(Menu, TheModeSliderStoresTheModeAndShowsItsNameDescriptionAndOptions) {
  OpenMenu();
  Move("sldGameMode", 3);
  // The fallback of -1 is no mode, so a value that was never written fails here instead of passing
  // as a mode.
  EXPECT_EQ(hp.UntracedStore().GetInt("GameMode", -1), 3);
  EXPECT_EQ(gm->gameMode, 3);
  // Each mode has two labels, one for chosen and one for not chosen, and exactly one of the pair
  // may show.
  for (int m = 0; m < 6; ++m) {
    EXPECT_EQ(Shown("txtGameMode_On[" + std::to_string(m) + "]"), m == 3) << m;
    EXPECT_EQ(Shown("txtGameMode_Off[" + std::to_string(m) + "]"), m != 3) << m;
    // The tiles follow the slider: only the chosen mode's is on.
    EXPECT_EQ(Named("modeChoice[" + std::to_string(m) + "]").Get<Toggle>()->IsOn(), m == 3) << m;
  }
  // The description keys count from 1 and the modes from 0, so mode 3 reads Mode.D4 and mode 0
  // reads Mode.D1.
  EXPECT_EQ(TextOf("txtModeDescription"), Text("Mode.D4"));
  EXPECT_FALSE(Shown("txtModeOptions_None"));
  EXPECT_FALSE(Shown("sldPlayers"));
  EXPECT_TRUE(Shown("sldShift"));

  // Going from a mode with an option to one without checks that the shift slider is taken away
  // again, not just that the right one appears.
  Move("sldGameMode", 0);
  EXPECT_TRUE(Shown("txtModeOptions_None"));
  EXPECT_EQ(TextOf("txtModeOptions_None"), Text("NoOptions"));
  EXPECT_FALSE(Shown("sldPlayers"));
  EXPECT_FALSE(Shown("sldShift"));
  EXPECT_EQ(TextOf("txtModeDescription"), Text("Mode.D1"));
  Move("sldGameMode", 1);
  EXPECT_TRUE(Shown("sldPlayers"));
  EXPECT_FALSE(Shown("txtModeOptions_None"));
}

TEST_F(Menu, ThePlayerAndShiftSlidersNameTheirChoice) {
  OpenMenu();
  // The player slider belongs to mode 1 and the shift slider to mode 3, so the mode is picked
  // before its option is moved.
  Move("sldGameMode", 1);
  Move("sldPlayers", 4);
  EXPECT_EQ(gm->playersQty, 4);
  EXPECT_EQ(TextOf("txtPlayers"), "4 " + Text("Players"));
  // One player is a case of its own: the caption is the PlayerCPU text, not a number followed by
  // the Players text.
  Move("sldPlayers", 1);
  EXPECT_EQ(TextOf("txtPlayers"), Text("PlayerCPU"));
  Move("sldGameMode", 3);
  Move("sldShift", 2);
  EXPECT_EQ(gm->thisShiftMode, 2);
  EXPECT_EQ(TextOf("txtShiftMode"), Text("Shift.CCW"));
}

TEST_F(Menu, TappingAModeNameMovesTheSlider) {
  OpenMenu();
  Toggle* reverse = Named("modeChoice[4]").Get<Toggle>();
  scene.PostInput([reverse] { reverse->SetOn(true); });
  Wait(0.02);
  EXPECT_EQ(gm->gameMode, 4);
  // The link runs both ways: the slider moves the tiles in the first test, and here a tile has to
  // move the slider.
  EXPECT_EQ(Named("sldGameMode").Get<Slider>()->Value(), 4.0f);
  EXPECT_FALSE(Named("modeChoice[0]").Get<Toggle>()->IsOn());  // the stored mode's toggle went off
}

TEST_F(Menu, ThePanelOpensOnTheCurrentModeAndOptions) {
  // Writes through UntracedStore leave no "store" line, so the check below that opening writes
  // nothing is not upset by this setup.
  hp.UntracedStore().SetInt("GameMode", 5);
  Boot();
  // Set after the boot and before the panel opens, so the slider can show 3 only if opening reads
  // the current value.
  gm->playersQty = 3;
  gm->MenuButtonPressed();
  EXPECT_EQ(Named("sldGameMode").Get<Slider>()->Value(), 5.0f);
  EXPECT_TRUE(Shown("txtGameMode_On[5]"));
  EXPECT_EQ(Named("sldPlayers").Get<Slider>()->Value(), 3.0f);
  EXPECT_TRUE(Named("modeChoice[5]").Get<Toggle>()->IsOn());
  EXPECT_TRUE(Lines("store GameMode").empty());  // opening writes nothing
  EXPECT_EQ(Lines("diag \"MenuScreen.OnEnabled triggered\"").size(), 1u);
}

// A stored mode no engine plays reads as Classic: the menu shows Classic, a start tap plays a Classic game,
// and its end gives the mode controls back. The stored value stays until the player picks a mode.
class StoredModeOutsideTheMenu : public Menu, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(StoredModeOutsideTheMenu, ReadsAsClassicStartsAGameAndIsKept) {
  hp.UntracedStore().SetInt("GameMode", GetParam());
  OpenMenu();
  EXPECT_EQ(gm->gameMode, GameManager::Classic);
  for (int m = 0; m < 6; ++m)
    EXPECT_EQ(Shown("txtGameMode_On[" + std::to_string(m) + "]"), m == 0) << m;
  EXPECT_EQ(TextOf("txtModeDescription"), Text("Mode.D1"));
  // The closing quote is left out so that the search matches any message starting with GameMode,
  // whatever value it goes on to name.
  ASSERT_EQ(Lines("console error \"GameMode").size(), 1u);
  gm->CloseMenuButtonPressed();

  TapCentre();
  // The first half second is the time in which a centre tap could still become a double tap; the
  // last 0.1 is slack.
  Wait(0.5 + 1.5 + 0.1);
  EXPECT_EQ(Lines("analytics log-event gameplay_Classic").size(), 1u);
  EXPECT_TRUE(WaitForAwaitedKey());  // the engine runs
  Wait(5.0);                         // unanswered: the game ends
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);
  EXPECT_TRUE(Shown("centerButton"));
  EXPECT_TRUE(Named("sldGameMode").Get<Slider>()->Interactable());
  // The fallback 0 is none of the tested values, so a deleted entry would fail as surely as a
  // corrected one.
  EXPECT_EQ(hp.UntracedStore().GetInt("GameMode", 0), GetParam());
  EXPECT_EQ(Lines("console error \"GameMode").size(), 1u);  // said once

  gm->MenuButtonPressed();
  Move("sldGameMode", 4);
  EXPECT_EQ(hp.UntracedStore().GetInt("GameMode", 0), 4);
}

// Modes run from 0 to 5, so 6 and -1 are the nearest values outside on either side, and the two
// limits are the furthest.
INSTANTIATE_TEST_SUITE_P(Modes, StoredModeOutsideTheMenu,
                         ::testing::Values(6, 7, 9, -1, std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()),
                         [](const auto& p) {
                           // Test names may not hold a minus sign, so it is spelled out. The value
                           // is widened before it is negated because the 32-bit minimum has no
                           // positive counterpart in 32 bits: it becomes Minus2147483648.
                           return p.param < 0 ? "Minus" + std::to_string(-static_cast<std::int64_t>(p.param))
                                              : std::to_string(p.param);
                         });

TEST_F(Menu, WhileAGameRunsTheModeAndOptionsStayAsTheyAre) {
  OpenMenu();
  Move("sldGameMode", 1);
  gm->CloseMenuButtonPressed();
  StartAGame();
  gm->MenuButtonPressed();
  EXPECT_FALSE(Named("sldGameMode").Get<Slider>()->Interactable());
  // Called on the slider at once, not posted as input, so being non-interactable is not all that
  // is relied on to keep the mode.
  gm->sldGameMode->SetValue(5);  // even a direct change does nothing
  gm->sldPlayers->SetValue(4);
  EXPECT_EQ(gm->gameMode, 1);
  EXPECT_EQ(gm->playersQty, 1);
  // The 1 was stored by the Move before the game began; a 5 here would mean the refused change
  // still reached the store.
  EXPECT_EQ(hp.UntracedStore().GetInt("GameMode", -1), 1);
}

TEST_F(Menu, WhileAGameRunsEveryModeTileAndSliderIsDisabledAlike) {
  OpenMenu();
  Move("sldGameMode", 3);
  gm->CloseMenuButtonPressed();
  StartAGame();
  gm->MenuButtonPressed();
  // Looks the tile up afresh on each call, so the same helper serves both during the game and
  // after it.
  const auto tile = [this](int m) { return Named("modeChoice[" + std::to_string(m) + "]").Get<Toggle>(); };
  for (const char* slider : {"sldGameMode", "sldPlayers", "sldShift"})
    EXPECT_FALSE(Named(slider).Get<Slider>()->Interactable()) << slider;
  for (int m = 0; m < 6; ++m) {
    SCOPED_TRACE(m);
    EXPECT_FALSE(tile(m)->Interactable());
    // A finger on a tile takes nothing: no pressed look, no half-chosen state.
    tile(m)->Hold();
    EXPECT_FALSE(tile(m)->Held());
    EXPECT_EQ(tile(m)->IsOn(), m == 3);
  }
  // Checked after every tile has been held, so none of those touches changed the mode.
  EXPECT_EQ(gm->gameMode, 3);

  // The game ends: all of them work again, the chosen mode's tile on.
  gm->EndGame();
  Wait(0.1);
  for (int m = 0; m < 6; ++m) {
    EXPECT_TRUE(tile(m)->Interactable()) << m;
    EXPECT_EQ(tile(m)->IsOn(), m == 3) << m;
  }
  EXPECT_TRUE(Named("sldGameMode").Get<Slider>()->Interactable());
}

TEST_F(Menu, TheLanguageTogglesChangeTheLanguageAndEveryShownCaption) {
  OpenMenu();
  // Read before the switch, because Text answers in the current language and could not give the
  // old caption afterwards.
  const std::string english = TextOf("btnCloseMenu_caption");
  Toggle* italian = Named("tglGameLanguage[2]").Get<Toggle>();
  scene.PostInput([italian] { italian->SetOn(true); });
  Wait(0.02);
  // Stored languages count from 1 and the toggles from 0, so toggle 2 stores 3.
  EXPECT_EQ(hp.UntracedStore().GetInt("GameLanguage", 0), 3);
  EXPECT_NE(TextOf("btnCloseMenu_caption"), english);
  EXPECT_EQ(TextOf("btnCloseMenu_caption"), Text("Menu.Close"));
  EXPECT_EQ(Named("txtGameLanguage[2]").Get<TextLabel>()->GetColour(), gm->cSelected);
  EXPECT_EQ(Named("txtGameLanguage[0]").Get<TextLabel>()->GetColour(), gm->cUnselected);
  EXPECT_FALSE(Named("tglGameLanguage[0]").Get<Toggle>()->IsOn());
}

TEST_F(Menu, AStoredLanguageIsShownFromTheStart) {
  hp.UntracedStore().SetInt("GameLanguage", 3);
  // Marks the first run as over; on a first run the language is taken from the device.
  hp.UntracedStore().SetInt("FirstGameplayTick", 1);
  Boot();
  // A literal, not Text, so the check does not lean on the same lookup that filled the label.
  EXPECT_EQ(TextOf("txtStart"), "Inizia");
  EXPECT_TRUE(Lines("store GameLanguage").empty());
}

struct FirstRun {
  const char* name;
  // Empty stands for a device that reports no language.
  std::optional<std::string> device;
  // The number expected in the store, counted from 1.
  int language;
  bool errorLine;
};
// GoogleTest finds this by its name and the argument's namespace; without it a failing case would
// be printed as raw bytes.
void PrintTo(const FirstRun& c, std::ostream* out) {
  *out << c.name;
}
class FirstRunLanguage : public Menu, public ::testing::WithParamInterface<FirstRun> {};

TEST_P(FirstRunLanguage, TheFirstRunTakesTheDeviceLanguage) {
  // Must be set before Boot, which is when the first run picks the language.
  hp.deviceLanguage = GetParam().device;
  Boot();
  EXPECT_EQ(hp.UntracedStore().GetInt("GameLanguage", 0), GetParam().language);
  EXPECT_EQ(hp.UntracedStore().GetInt("FirstGameplayTick", 0), 1);
  // "de" and no device language both end as 1, so only this line tells the two cases apart.
  EXPECT_EQ(Lines("diag \"*Error getting device language.\"").size(), GetParam().errorLine ? 1u : 0u);
}

// The es_ES case shows that a region after the language does not stop it from being recognised.
INSTANTIATE_TEST_SUITE_P(Devices, FirstRunLanguage,
                         ::testing::Values(FirstRun{"German", "de", 1, false},
                                           FirstRun{"SpanishWithRegion", "es_ES", 2, false},
                                           FirstRun{"French", "fr", 4, false},
                                           FirstRun{"NoDeviceLanguage", std::nullopt, 1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Menu, TheHighScoreScreenShowsTheTenRecords) {
  // Only one record is set, so a row wired to the wrong record shows up either as a missing 12 or
  // as a 12 among the other nine, which must read 0.
  hp.UntracedStore().SetInt("HighScore_Challenge_3", 12);
  OpenMenu();
  Named("btnHighScores").Get<Control>()->Tap();
  const std::string rounds = " " + Text("Iterations");
  EXPECT_EQ(TextOf("tChallengeHS_3"), "12" + rounds);
  for (const char* other : {"tClassicHS", "tChallengeHS_1", "tChallengeHS_2", "tChallengeHS_4", "tShiftHS_CW",
                            "tShiftHS_CCW", "tShiftHS_R", "tReverseHS", "tSpeedHS"}) {
    EXPECT_EQ(TextOf(other), "0" + rounds) << other;
  }
  Named("btnAbout").Get<Control>()->Tap();
  EXPECT_EQ(TextOf("txtVersion"), "v" + hp.version);
}

// Whatever covers the board or another screen hides what lies behind it: nothing reads through.
TEST_F(Menu, EveryPanelAndPopUpIsOpaqueEnoughThatNothingReadsThroughIt) {
  Boot();
  const char* covers[] = {
      "panel_Menu",          "screen_Sound",       "screen_Colors", "screen_HighScores", "screen_About",
      "screen_Achievements", "screen_Diagnostics", "colourDialog",  "colourDialogPanel", "gameOverCard",
      "AchievementPanel",    "displayObject",      "debugLogBox"};
  for (const char* name : covers) {
    const Image* image = Named(name).Get<Image>();
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(image, nullptr) << name;
    // At an alpha of 0.95 at most a twentieth of what lies behind is mixed into the picture.
    EXPECT_GE(image->GetColour().a, 0.95f) << name;
  }
}

}  // namespace
}  // namespace vorlune
