// The hidden debug mode: the code entered press by press through the about screen's digit controls, and the
// diagnostics screen with its labels and resets.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "prefs/player_preferences.h"
#include "prefs/service_ids.h"
#include "screens/diagnostics.h"

namespace vorlune {
namespace {

class DebugMode : public testing::GameFixture {
 protected:
  DebugMode() { hp.trace.SetKeepLines(true); }
  KeyValueStore& Store() { return hp.UntracedStore(); }
  PlayerPreferences& Prefs() { return *PlayerPreferences::Instance; }

  // Presses the digit controls one after the other, as a player on the about screen would.
  void Enter(const std::string& digits) {
    for (char d : digits)
      Named("btnCode[" + std::string(1, d) + "]").Get<Control>()->Invoke();
  }
  // The mode's flag, and every debug-mode element shown exactly when it is on.
  bool On() {
    const bool on = Prefs().debugModeEnabled;
    for (Element* e : gm->debugModeGO)
      EXPECT_EQ(e->ActiveSelf(), on) << e->Name();
    return on;
  }
  std::string Value(int i) {
    return Named("tPrefValues[" + std::to_string(i) + "]").Get<TextLabel>()->GetText();
  }
};

TEST_F(DebugMode, TheCodeSwitchesItOnAndEveryFurtherPressOff) {
  Boot();
  ASSERT_GE(gm->debugModeGO.size(), 2u);  // the diagnostics opener and the game screen's badge
  EXPECT_FALSE(On());
  struct Press {
    char digit;
    bool on;
  };
  // Four digits on; the fifth off and the entry cleared; the code again on.
  const Press presses[] = {{'8', false}, {'0', false}, {'6', false}, {'4', true}, {'4', false},
                           {'8', false}, {'0', false}, {'6', false}, {'4', true}};
  int n = 0;
  for (const Press& p : presses) {
    Enter(std::string(1, p.digit));
    EXPECT_EQ(On(), p.on) << "press " << ++n;
  }
}

TEST_F(DebugMode, AWrongFirstDigitNeedsFivePressesBeforeTheCodeCounts) {
  Boot();
  Enter("18064");
  EXPECT_FALSE(On());
  Enter("8064");
  EXPECT_TRUE(On());
}

TEST_F(DebugMode, SwitchingOffKeepsThePartialEntry) {
  Boot();
  Enter("80");
  gm->DebugModeOff();
  EXPECT_FALSE(On());
  Enter("64");  // completes the four-press entry 8064
  EXPECT_TRUE(On());
  gm->DebugModeOff();
  EXPECT_FALSE(On());
}

TEST_F(DebugMode, ATwoDigitArgumentAddsTwoCharactersAndCountsOnePress) {
  Boot();
  gm->DebugModeEnabler(80);
  Enter("64");
  EXPECT_TRUE(On());  // "8064" after three presses
  Enter("80");        // presses four and five: the entry is cleared after the fifth
  EXPECT_FALSE(On());
  Enter("8064");
  EXPECT_TRUE(On());
}

TEST_F(DebugMode, TheCodeIsASetting) {
  Store().SetText("DebugModeCode", "1234");
  Boot();
  Enter("80641");  // the built-in code no longer works, and five presses clear the entry
  EXPECT_FALSE(On());
  Enter("1234");
  EXPECT_TRUE(On());
}

TEST_F(DebugMode, TheDiagnosticsScreenShowsTheFirstRunDefaultsAndLogsItsActivation) {
  Boot();
  Named("screen_Diagnostics").SetActive(true);
  const char* expected[DebugScreen::kPrefCount] = {"0",
                                                   "RGBA(1.000, 0.922, 0.016, 1.000)",
                                                   "RGBA(0.000, 1.000, 0.000, 1.000)",
                                                   "RGBA(1.000, 0.000, 0.000, 1.000)",
                                                   "RGBA(0.000, 0.000, 1.000, 1.000)",
                                                   "0.00138591",
                                                   "0.00082407",
                                                   "0.0022",
                                                   "0.00164814",
                                                   "1",
                                                   "False",
                                                   "0",
                                                   "1",
                                                   "True"};
  for (int i = 0; i < static_cast<int>(DebugScreen::kPrefCount); ++i)
    EXPECT_EQ(Value(i), expected[i]) << "tPrefValues[" << i << "]";
  EXPECT_EQ(Lines("diag \"DebugScreen.OnEnabled triggered\"").size(), 1u);
  const std::string log = Named("tDebugLog").Get<TextLabel>()->GetText();
  EXPECT_EQ(log.rfind("DebugScreen.OnEnabled triggered\n", 0), 0u) << log;  // newest first
  EXPECT_EQ(log, Prefs().DebugLogEvents());
}

TEST_F(DebugMode, TheLabelsReloadOnEachActivationAndOnTheReloadControl) {
  Store().SetInt("TotalGamesPlayed", 7);
  Store().SetInt("SoundDecay", 1);
  Store().SetInt("VibrationEnabled", 0);
  Store().SetFloat("Button_2_Frequency", 0.002f);
  Store().SetFloat("Button_3_Frequency", 1.0f);
  Store().SetText("Button_1_Color", "336699");
  Boot();
  Element& screen = Named("screen_Diagnostics");
  screen.SetActive(true);
  EXPECT_EQ(Value(0), "7");
  EXPECT_EQ(Value(2), "RGBA(0.200, 0.400, 0.600, 1.000)");
  EXPECT_EQ(Value(7), "0.002");
  EXPECT_EQ(Value(8), "1");  // a whole number has no point
  EXPECT_EQ(Value(10), "True");
  EXPECT_EQ(Value(13), "False");

  Prefs().SetTotalGamesPlayed(8);
  EXPECT_EQ(Value(0), "7");  // not refreshed while shown
  Named("btnReload").Get<Control>()->Invoke();
  EXPECT_EQ(Value(0), "8");
  Prefs().SetTotalGamesPlayed(9);
  screen.SetActive(false);
  screen.SetActive(true);
  EXPECT_EQ(Value(0), "9");
  EXPECT_EQ(Lines("diag \"DebugScreen.OnEnabled triggered\"").size(), 2u);
}

TEST_F(DebugMode, TheResetsClearEveryAchievementStateAndPlayedModeFlagLocally) {
  Boot();
  for (std::size_t a = 0; a < kAchievementCount; ++a)
    Store().SetInt(kAchievementIds[a], 1);
  for (int m = 0; m < 6; ++m)
    Prefs().SetPlayedMode(m, true);
  const std::size_t reportsBefore = Lines("gps report-progress").size();

  Named("btnResetAchievements").Get<Control>()->Invoke();
  for (std::size_t a = 0; a < kAchievementCount; ++a)
    EXPECT_FALSE(Prefs().GetAchievementState(static_cast<Achievement>(a))) << kAchievementIds[a];
  EXPECT_EQ(Lines("gps report-progress").size(), reportsBefore);  // nothing goes to the service
  for (int m = 0; m < 6; ++m)
    EXPECT_TRUE(Prefs().PlayedMode(m));

  Named("btnResetGameModesPlayed").Get<Control>()->Invoke();
  for (int m = 0; m < 6; ++m)
    EXPECT_FALSE(Prefs().PlayedMode(m)) << m;
}

TEST_F(DebugMode, TheAboutScreenShowsTheStoresFolderOnlyWhileTheModeIsOn) {
  Boot();
  Element& about = Named("screen_About");
  Element& data = Named("goDataFolder");
  about.SetActive(true);
  EXPECT_FALSE(data.ActiveInTree());
  Enter("8064");
  ASSERT_TRUE(On());
  EXPECT_TRUE(data.ActiveInTree());
  struct Case {
    std::string folder;  // as the platform reports it
    std::string shown;
  };
  const Case cases[] = {{"/home/player/.local/share/vorlune/", "/home/player/.local/share/vorlune/"},
                        {"", "-"}};  // a store kept in memory
  for (const Case& c : cases) {
    hp.dataFolder = c.folder;
    about.SetActive(false);
    about.SetActive(true);  // read again each time the screen opens
    EXPECT_EQ(Named("txtDataFolder").Get<TextLabel>()->GetText(), c.shown);
  }
  gm->DebugModeOff();
  EXPECT_FALSE(data.ActiveInTree());
}

}  // namespace
}  // namespace vorlune
