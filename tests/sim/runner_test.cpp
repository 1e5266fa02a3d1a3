// The runner reads scripts that people send with bug reports: whatever a line holds, it either runs or stops
// the script with "line N: ..." and exit status 2.
#include "sim/runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vorlune {
namespace {

struct Outcome {
  int exit;
  std::string trace;
  std::string errors;
};

Outcome RunScript(const std::string& text) {
  std::ostringstream trace, errors;
  Runner runner(trace, errors, VORLUNE_SOURCE_DIR "/resources");
  std::istringstream script(text);
  const int exit = runner.Run(script);
  return {exit, trace.str(), errors.str()};
}

TEST(RunnerTest, BadLinesStopTheScriptWithTheirLineNumber) {
  struct Case {
    const char* script;
    const char* error;  // "line N: WORD": the error line starts with "line N: " and names WORD
  };
  const Case cases[] = {
      // Whitespace that is not a space or a tab.
      {"\v\n", nullptr},
      {"\f\n", nullptr},
      {"seed 2\n\v\f \t\r\nbogus\n", "line 3: unknown command"},
      {"store-text\rGameMode x\nstart\nbogus\n", "line 3: "},
      {"store-text\vGameMode\fx y\n", nullptr},
      {"store-text GameMode\n", "line 1: "},
      // Numbers outside what the game can use, or not numbers at all.
      {"seed 1e300\n", "line 1: seed"},
      {"seed -1\n", "line 1: seed"},
      {"seed 18446744073709551616\n", "line 1: seed"},
      {"seed 1.5\n", "line 1: seed"},
      {"seed 0x10\n", "line 1: seed"},
      {"seed 18446744073709551615\n", nullptr},
      {"frame-rate nan\n", "line 1: frame-rate"},
      {"frame-rate 0\n", "line 1: frame-rate"},
      {"store-int GameMode 2147483648\n", "line 1: store-int"},
      {"store-int GameMode 1e3\n", "line 1: store-int"},
      {"store-int GameMode -2147483648\n", nullptr},
      {"store-float Volume 1e39\n", "line 1: store-float"},
      {"store-float Volume inf\n", "line 1: store-float"},
      {"start\nset thisSequenceStep 2147483647\n", "line 2: set"},
      {"start\nset thisSequenceStep 0\n", "line 2: set"},
      {"start\nset gameMode 6\n", "line 2: set"},
      {"start\nset gameMode -1\n", "line 2: set"},
      {"start\nset thisShiftMode 4\n", "line 2: set"},
      {"start\nset playersQty 5\n", "line 2: set"},
      {"start\nset gameMode 5\nset playersQty 4\nset thisShiftMode 3\nset thisSequenceStep 11\n", nullptr},
      {"start\nwait 1e300\n", "line 2: wait"},
      {"start\nwait -0.5\n", "line 2: wait"},
      // A decimal is digits with an optional point and exponent, nothing more (no '+', hexadecimal or words).
      {"start\nwait +1\n", "line 2: wait"},
      {"start\nwait 0x1p3\n", "line 2: wait"},
      {"start\nwait 1e\n", "line 2: wait"},
      {"start\nwait 1e+\n", "line 2: wait"},
      {"start\nwait .\n", "line 2: wait"},
      {"start\nwait -\n", "line 2: wait"},
      {"start\nwait 1.5.2\n", "line 2: wait"},
      {"start\nwait 1,5\n", "line 2: wait"},
      {"start\nwait infinity\n", "line 2: wait"},
      {"start\nwait .5\nwait 1.\nwait 5e-1\nwait 2E+0\nwait -0\n", nullptr},
      {"start\nuntil something 1e300\n", "line 2: until"},
      {"start\npress 4\n", "line 2: press"},
      {"start\nslider sldPlayers nan\n", "line 2: slider"},
      {"start\nslider sldPlayers 1e39\n", "line 2: slider"},
      // Commands in the wrong place or with the wrong words.
      {"wait 1\n", "line 1: "},
      {"start\nstart\n", "line 2: "},
      {"start\nstore-int GameMode 1\n", "line 2: "},
      {"start\nseed\n", "line 2: seed"},
      {"start\ndump\n", "line 2: dump"},
      {"start\ncolour-dialog\n", "line 2: colour-dialog"},
      {"start\ngps\n", "line 2: gps"},
      {"start\nuntil \"open\n", "line 2: until"},
      {"start\nuntil \"\"\n", "line 2: until"},
      {"start\nuntil nothing-like-this 0.1\n", "line 2: until"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.script)));
    const Outcome outcome = RunScript(c.script);
    if (c.error == nullptr) {
      EXPECT_EQ(outcome.exit, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
    } else {
      // An unmet `until` exits 3, every other bad line 2.
      const bool unmet = std::string(c.script).find("nothing-like-this") != std::string::npos;
      EXPECT_EQ(outcome.exit, unmet ? 3 : 2) << outcome.errors;
      const std::string error = c.error;
      const std::size_t colon = error.find(": ") + 2;
      EXPECT_EQ(outcome.errors.rfind(error.substr(0, colon), 0), 0u) << outcome.errors;
      EXPECT_NE(outcome.errors.find(error.substr(colon), colon), std::string::npos) << outcome.errors;
      EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << "one line: " << outcome.errors;
    }
  }
}

TEST(RunnerTest, StoreTextKeepsTheRestOfTheLineAfterTheKey) {
  const Outcome outcome = RunScript("store-text\tPlayerName \t two\vwords  # a comment\nstart\ndump store\n");
  ASSERT_EQ(outcome.exit, 0) << outcome.errors;
  EXPECT_NE(outcome.trace.find("entry PlayerName \"two\vwords\""), std::string::npos) << outcome.trace;
}

// `press expected` answers what the playback showed, not what the engine says it waits for: three rounds of
// every mode whose rounds are flashed are won, and Reverse is answered backwards.
TEST(RunnerTest, PressExpectedAnswersTheFlashedKeys) {
  for (const int mode : {0, 3, 4, 5}) {
    SCOPED_TRACE("gameMode " + std::to_string(mode));
    std::string script = "seed 1\nstart\nwait 1\nset gameMode " + std::to_string(mode) +
                         "\nset thisShiftMode 3\ntap center\nuntil StartGameSignal\n";
    for (int round = 1; round <= 3; ++round) {
      script += "until acClock_TIC\n";
      for (int key = 0; key < round; ++key)
        script += key == 0 ? "press expected\n" : "wait 0.2\npress expected\n";
      script += "until \"text tIterationNumber[0] \\\"" + std::to_string(round) + "\\\"\" 2\n";
    }
    const Outcome outcome = RunScript(script);
    EXPECT_EQ(outcome.exit, 0) << outcome.errors;
    EXPECT_EQ(outcome.trace.find("acLostRound"), std::string::npos);
  }
}

TEST(RunnerTest, PressExpectedInChallengeRepeatsWhatTheComputerPlayed) {
  const std::string game = "seed 4\nstart\nwait 1\nset gameMode 1\n";
  // One player: the first key is the player's own; then the computer plays two keys, which are repeated.
  Outcome outcome = RunScript(game + "tap center\nuntil StartGameSignal\npress expected\n");
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_NE(outcome.errors.find("no key has been flashed"), std::string::npos) << outcome.errors;

  const std::string turn =
      "tap center\nuntil StartGameSignal\nwait 0.3\npress 1\nuntil acWonRound\n"
      "until acWonRound\npress expected\nwait 0.2\npress expected\nwait 0.4\n";
  outcome = RunScript(game + turn + "press 2\nuntil \"text tIterationNumber[0] \\\"3\\\"\" 2\n");
  EXPECT_EQ(outcome.exit, 0) << outcome.errors;
  EXPECT_EQ(outcome.trace.find("acLostRound"), std::string::npos);

  // The added key cannot be told from the flashes.
  outcome = RunScript(game + turn + "press expected\n");
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_NE(outcome.errors.find("every flashed key has been pressed"), std::string::npos) << outcome.errors;

  // Two players: nothing is played back; the engine's own awaited key is asked for by name.
  outcome = RunScript(game +
                      "set playersQty 2\ntap center\nuntil StartGameSignal\nwait 0.3\npress 3\n"
                      "wait 0.3\npress awaited\nwait 0.3\npress 0\n"
                      "until \"text tIterationNumber[0] \\\"2\\\"\" 1\n");
  EXPECT_EQ(outcome.exit, 0) << outcome.errors;
}

}  // namespace
}  // namespace vorlune
