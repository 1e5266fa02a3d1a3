// The end of a game as the player sees it: the card over the board and what it says, playing again from it,
// the menu's End game control, the Challenge turn hints, and a language switch in the middle of a game.
#include <gtest/gtest.h>

#include "game/game_over_card.h"
#include "game/start_message.h"
#include "game_fixture.h"

namespace vorlune {
namespace {

using testing::GameFixture;

// Shared ground for the tests here, ChallengeCard, EndGame and CountedWords included. A typical
// test seeds the store, boots, calls Begin, plays some rounds or turns, loses, and then compares
// labels, store entries and trace lines. Seeding comes before Boot so that the game starts with
// those values.
class GameOver : public GameFixture {
 protected:
  GameOver() : GameFixture(100.0, 5) { hp.trace.SetKeepLines(true); }

  KeyValueStore& Store() { return hp.UntracedStore(); }
  std::string TextOf(const std::string& name) { return Named(name).Get<TextLabel>()->GetText(); }
  using GameFixture::Press;
  // Asks about the whole chain of parents, whereas ActiveSelf asks only about the element's own
  // switch. A label can be on by itself and still not be shown because its panel is off.
  bool Shown(const std::string& name) { return Named(name).ActiveInTree(); }
  // Mode and number of players are set first because StartAGame takes no arguments. The players
  // matter only to the Challenge tests, so the others leave them at 1.
  void Begin(int mode, int players = 1) {
    gm->gameMode = mode;
    gm->playersQty = players;
    StartAGame();
  }
  // Presses the wrong key at the next answer; returns the key that was expected.
  int LoseByAWrongKey() {
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void and
    // this one returns the key.
    EXPECT_TRUE(WaitForAwaitedKey());
    // Read before the press, because the wrong key ends the game and nothing is awaited
    // afterwards.
    const int expected = AnswerKey();
    Press(WrongKey());
    scene.Step(dt);
    EXPECT_TRUE(gm->gameOver);
    return expected;
  }
  // Goes through the scene's input queue, so the tap takes effect in a later step and not inside
  // this call. EndFromTheMenu taps its controls directly instead.
  void Tap(Control* control) {
    scene.PostInput([control] { control->Tap(); });
  }
  GameOverCard& Card() { return *Named("gameOverCard").Get<GameOverCard>(); }
  // Takes the singular for exactly 1: Count(1) uses "Iterations.One", Count(2) uses "Iterations".
  // French also has a singular for 0 (see CountedWords), so this helper does not fit every
  // language at that count.
  static std::string Count(int n) {
    return std::to_string(n) + " " + Text(n == 1 ? "Iterations.One" : "Iterations");
  }
};

TEST_F(GameOver, ALostGameLightsTheExpectedKeyOnceThenShowsTheCard) {
  Store().SetInt("HighScore_Classic", 4);
  Boot();
  Begin(GameManager::Classic);
  PlayRound();
  const int expected = LoseByAWrongKey();
  // Taken after LoseByAWrongKey has stepped the scene once, so the key may have lit up to one
  // frame earlier. That is why the search for the "show" line begins at lost - dt.
  const double lost = scene.Time();
  const std::string shade = "buttonShade[" + std::to_string(expected) + "]";
  EXPECT_TRUE(Named(shade).ActiveSelf());
  EXPECT_FALSE(Shown("gameOverCard"));
  Wait(1.0);
  // Lit for the flash time of a played-back key, once; the card follows after the usual gap.
  ASSERT_EQ(LinesSince(lost - dt, "show " + shade).size(), 1u);
  ASSERT_EQ(LinesSince(lost, "hide " + shade).size(), 1u);
  EXPECT_NEAR(TimeOf(LinesSince(lost, "hide " + shade)[0]) - lost, 0.4, 0.02);
  // The flash takes 0.4 and the gap 0.2, which puts the card at 0.6. Tests that wait 0.7 after a
  // loss rely on this.
  EXPECT_NEAR(TimeOf(Lines("show gameOverCard").at(0)) - lost, 0.6, 0.02);
  EXPECT_FALSE(Named(shade).ActiveSelf());

  EXPECT_EQ(TextOf("tCardTitle"), Text("Card.GameOver"));
  EXPECT_EQ(TextOf("tCardScore"), Count(1));
  // One round against a stored 4 is no record, so the record line stays hidden and the best
  // remains 4.
  EXPECT_FALSE(Shown("tCardRecord"));
  EXPECT_EQ(TextOf("tCardBest"), Text("Card.Best") + "4");
  EXPECT_EQ(TextOf("tCardExpected"),
            WithArgument(Text("Card.Expected"), Text("Card.Key" + std::to_string(expected))));
  // The records and the score line are GameEnded's as ever.
  EXPECT_EQ(Store().GetInt("HighScore_Classic", 0), 4);
  EXPECT_EQ(TextOf("tLastScore"), Text("LastScore") + "1");
}

TEST_F(GameOver, ANewRecordAndATimeOutSaySo) {
  Boot();
  Begin(GameManager::Speed);
  PlayRound();
  PlayRound();
  ASSERT_TRUE(WaitForAwaitedKey());
  const int expected = AnswerKey();
  // The first part lets the time for the awaited key run out with nothing pressed; the 0.7 covers
  // the card's delay of 0.6.
  Wait(3.0 + 0.7);
  ASSERT_TRUE(Shown("gameOverCard"));
  EXPECT_EQ(TextOf("tCardTitle"), Text("Card.TimeUp"));
  EXPECT_EQ(TextOf("tCardScore"), Count(2));
  EXPECT_TRUE(Shown("tCardRecord"));
  EXPECT_EQ(TextOf("tCardRecord"), Text("Card.NewRecord"));
  // The store held no Speed record, so the two rounds just played are both the score and the best.
  EXPECT_EQ(TextOf("tCardBest"), Text("Card.Best") + "2");
  // Looks only for the key's name, leaving the wording around it open for a time-out.
  EXPECT_NE(TextOf("tCardExpected").find(Text("Card.Key" + std::to_string(expected))), std::string::npos);
  EXPECT_EQ(Store().GetInt("HighScore_Speed", 0), 2);
}

struct ChallengeLoss {
  int players;
  int turnsBeforeTheLoss;  // completed turns (people and computer) before the losing one
  int loser;
};
// Becomes part of the test's name, where gtest accepts only letters, digits and underscores and
// wants no duplicates. {3, 2, 3} gives "3Players_Turn3" and {3, 3, 1} gives "3Players_Turn4".
std::string NameOf(const ChallengeLoss& c) {
  return std::to_string(c.players) + "Players_Turn" + std::to_string(c.turnsBeforeTheLoss + 1);
}
void PrintTo(const ChallengeLoss& c, std::ostream* out) {
  *out << NameOf(c);
}
// Adds WithParamInterface instead of deriving from TestWithParam, which would bring in a second
// ::testing::Test base beside the fixture's own.
class ChallengeCard : public GameOver, public ::testing::WithParamInterface<ChallengeLoss> {};

TEST_P(ChallengeCard, NamesThePlayerWhoLost) {
  const ChallengeLoss& c = GetParam();
  Boot();
  Begin(GameManager::Challenge, c.players);
  for (int turn = 0; turn < c.turnsBeforeTheLoss; ++turn) {
    // A lone player alternates with the computer: even turns are the person's, odd ones the
    // computer's. With more players every turn is a person's.
    if (c.players == 1 && turn % 2 == 1) {
      Wait(2.5);  // the computer adds a key and plays the sequence back
    } else {
      PersonTurn(turn % 4);
    }
  }
  LoseByAWrongKey();
  Wait(0.7);
  ASSERT_TRUE(Shown("gameOverCard"));
  EXPECT_EQ(TextOf("tCardTitle"), WithArgument(Text("Card.PlayerLost"), std::to_string(c.loser)));
  // The score counts completed turns, the computer's too: one player losing on the third turn
  // scores 2.
  EXPECT_EQ(TextOf("tCardScore"), Count(c.turnsBeforeTheLoss));
  EXPECT_EQ(TextOf("tCardBest"), Text("Card.Best") + std::to_string(c.turnsBeforeTheLoss));
  // Challenge keeps a separate record for each number of players, hence the suffix on the key.
  EXPECT_EQ(Store().GetInt("HighScore_Challenge_" + std::to_string(c.players), 0), c.turnsBeforeTheLoss);
}

// The loser follows from the turn order. With three players, two completed turns leave player 3 to
// lose, and three completed turns bring the order round to player 1 again.
INSTANTIATE_TEST_SUITE_P(Players, ChallengeCard,
                         ::testing::Values(ChallengeLoss{1, 2, 1}, ChallengeLoss{2, 1, 2},
                                           ChallengeLoss{3, 2, 3}, ChallengeLoss{3, 3, 1}),
                         [](const auto& p) { return NameOf(p.param); });

TEST_F(GameOver, ATapOnTheCardOrOnStartPlaysAgainThroughTheStartPath) {
  Boot();
  for (const char* control : {"gameOverCard", "centerControl"}) {
    SCOPED_TRACE(control);
    Begin(GameManager::Classic);
    LoseByAWrongKey();
    Wait(1.0);
    ASSERT_TRUE(Shown("gameOverCard"));
    const std::string lastScore = TextOf("tLastScore");
    ASSERT_FALSE(lastScore.empty());
    // Counted before the tap because the trace runs on through both passes of the loop; only the
    // increase by one belongs to this tap.
    const std::size_t starts = Lines("event Button_Pressed_Center").size();
    Tap(Named(control).Get<Control>());
    // The two waits, 0.45 and 0.1, straddle the half second after which a lone tap is reported:
    // the card must still be up before it and gone after it.
    Wait(0.45);
    EXPECT_TRUE(Shown("gameOverCard"));  // the single tap is reported half a second later, as ever
    Wait(0.1);
    EXPECT_EQ(Lines("event Button_Pressed_Center").size(), starts + 1);
    EXPECT_FALSE(Shown("gameOverCard"));
    EXPECT_EQ(TextOf("tLastScore"), lastScore);  // the last game's line stays until this one ends
    EXPECT_TRUE(Named("center_Game").ActiveSelf());
    const double started = scene.Time();
    ASSERT_TRUE(WaitForAwaitedKey());
    // One new engine: one key, flashed once (a second engine would add and flash its own).
    EXPECT_EQ(gm->gameSequence.size(), 1u);
    EXPECT_EQ(LinesSince(started, "show buttonShade[").size(), 1u);
    // Finishes the replayed game and lets its card appear, so the next pass calls Begin on a game
    // that is over.
    LoseByAWrongKey();
    Wait(1.0);
  }
}

TEST_F(GameOver, AStartDuringTheFlashStopsItAndLeavesNoKeyLit) {
  Boot();
  Begin(GameManager::Classic);
  const int expected = LoseByAWrongKey();
  // Halfway through the 0.4 flash. A tap posted now would be reported only after the flash had
  // ended, so the start is called directly.
  Wait(0.2);
  gm->StartButtonPressed();  // as the dispatcher's single tap would
  EXPECT_FALSE(Named("buttonShade[" + std::to_string(expected) + "]").ActiveSelf());
  // Runs past 0.6, when the card of the lost game would have appeared, to show that its reveal was
  // dropped along with the flash.
  Wait(1.0);
  EXPECT_FALSE(Shown("gameOverCard"));
}

// Ends the game from the menu in the given phase; every counter, record and report moves as for a loss.
class EndGame : public GameOver {
 protected:
  // Takes no scene step, so the checks after a call see what the taps did at once. A failed ASSERT
  // leaves only this helper, and the calling test carries on.
  void EndFromTheMenu() {
    Named("btnMenu").Get<Control>()->Tap();
    ASSERT_TRUE(Shown("btnEndGame"));
    Named("btnEndGame").Get<Control>()->Tap();
  }
};

TEST_F(EndGame, DuringARoundItEndsTheGameAsALossWould) {
  // Makes this game the fourth, which reaches the setpoint: the event is raised and the count goes
  // back to 0. The default of -1 in the later check tells a stored 0 from a missing entry.
  Store().SetInt("TotalGamesPlayed", 3);
  Boot();
  EXPECT_FALSE(Named("btnEndGame").ActiveSelf());
  Begin(GameManager::Reverse);
  PlayRound();
  ASSERT_TRUE(WaitForAwaitedKey());
  EndFromTheMenu();
  EXPECT_FALSE(Shown("panel_Menu"));
  EXPECT_TRUE(gm->gameOver);
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);
  EXPECT_EQ(Lines("event GamesPlayedReachedSetpoint").size(), 1u);
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", -1), 0);
  EXPECT_EQ(Store().GetInt("HighScore_Reverse", 0), 1);
  EXPECT_EQ(Store().GetInt("PlayedMode_4", 0), 1);
  EXPECT_EQ(Lines("clip acLostRound").size(), 1u);
  EXPECT_EQ(TextOf("tLastScore"), Text("NewHS") + "1");
  EXPECT_TRUE(Shown("gameOverCard"));  // at once: no key was lost
  EXPECT_EQ(TextOf("tCardTitle"), Text("Card.Ended"));
  EXPECT_FALSE(Shown("tCardExpected"));
  EXPECT_FALSE(Named("btnEndGame").ActiveSelf());
  for (int k = 0; k < 4; ++k)
    EXPECT_FALSE(Named("buttonShade[" + std::to_string(k) + "]").ActiveSelf());
  // Nothing of the game runs on: no clock ticks, no awaited key, no second game end.
  EXPECT_EQ(gm->AwaitedKey(), -1);
  const std::size_t ticks = Lines("clip acClock_TIC").size();
  Wait(5.0);
  EXPECT_EQ(Lines("clip acClock_TIC").size(), ticks);
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);
  // And the next game starts as usual.
  const double restarted = scene.Time();
  Named("centerControl").Get<Control>()->Press();
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(gm->gameSequence.size(), 1u);
  EXPECT_EQ(LinesSince(restarted, "show buttonShade[").size(), 1u);
}

TEST_F(EndGame, DuringTheCountdownNoEngineStartsAfterwardsAndShiftKeepsItsColours) {
  Boot();
  gm->gameMode = GameManager::Shift;
  // Copied before the start, while the buttons still have their own colours, to compare with after
  // the game is ended.
  std::array<Colour, 4> colours;
  for (int k = 0; k < 4; ++k)
    colours[static_cast<std::size_t>(k)] =
        Named("gameButtons[" + std::to_string(k) + "]").Get<Image>()->GetColour();
  // Gets past the first half second, in which a tap would count as a double tap and start nothing
  // here.
  Wait(1.0);
  TapCentre();
  // Half a second until the single tap is reported, then 0.3 into the countdown; the ASSERT below
  // confirms that it is still running.
  Wait(0.5 + 0.3);
  ASSERT_FALSE(Named("startMessage").Get<StartMessage>()->AnimationEnded());
  EndFromTheMenu();
  // Gives a countdown or engine left running the chance to show itself before the checks.
  Wait(3.0);
  EXPECT_TRUE(Lines("event StartGameSignal").empty());
  EXPECT_TRUE(gm->gameSequence.empty());
  EXPECT_EQ(TextOf("startMessage"), "");
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);
  // The game counts as played although its engine never started.
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", 0), 1);
  EXPECT_TRUE(Named("centerButton").ActiveSelf());
  for (int k = 0; k < 4; ++k) {
    const Colour now = Named("gameButtons[" + std::to_string(k) + "]").Get<Image>()->GetColour();
    EXPECT_EQ(now.a, colours[static_cast<std::size_t>(k)].a) << k;
    EXPECT_EQ(now.r, colours[static_cast<std::size_t>(k)].r) << k;
  }
}

TEST_F(EndGame, DuringTuneItEndsTunePlayAndWhileIdleItDoesNothing) {
  Boot();
  gm->EndGame();  // idle: nothing to end
  EXPECT_TRUE(Lines("diag \"GameEnded\"").empty());
  // Has, not GetInt, because a default value could not show that nothing was written.
  EXPECT_FALSE(Store().Has("TotalGamesPlayed"));
  gm->gameMode = GameManager::Tune;
  Wait(1.0);
  TapCentre();
  Wait(0.6);
  EndFromTheMenu();
  EXPECT_TRUE(Named("centerButton").ActiveSelf());
  EXPECT_EQ(Store().GetInt("PlayedMode_2", 0), 1);
  // Tune play is counted as a game, yet it ends without the GameEnded line that scored games
  // leave.
  EXPECT_EQ(Store().GetInt("TotalGamesPlayed", 0), 1);
  EXPECT_TRUE(Lines("diag \"GameEnded\"").empty());
  EXPECT_FALSE(Shown("gameOverCard"));  // Tune play has no score
  EXPECT_FALSE(Named("btnEndGame").ActiveSelf());
}

TEST_F(GameOver, ChallengeHintsSayWhoseTurnItIsAndWhatToDo) {
  Boot();
  Begin(GameManager::Challenge, 1);
  const std::string player1 = Text("TurnPlayer") + "1";
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Add"), player1));  // nothing to repeat yet
  PersonTurn(2);
  Wait(0.8);
  EXPECT_EQ(TextOf("tTurnHint"), Text("Hint.Computer"));  // while the computer plays back
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Repeat"), player1));
  // The sequence now holds two keys, the player's and the computer's. The hint turns to adding
  // only after both have been repeated.
  Press(AnswerKey(0));
  Wait(0.05);
  ASSERT_TRUE(WaitForAwaitedKey());
  Press(AnswerKey(1));
  Wait(0.05);
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Add"), player1));
  // This key is added to the sequence and not checked against it, so any key will do.
  Press(0);
  Wait(1.0);
  LoseByAWrongKey();
  EXPECT_EQ(TextOf("tTurnHint"), "");
}

TEST_F(GameOver, TwoPlayersEachHearTheirOwnName) {
  Boot();
  Begin(GameManager::Challenge, 2);
  PersonTurn(1);
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Repeat"), Text("TurnPlayer") + "2"));
  // Player 1 added a single key and no computer plays in between, so one right press completes the
  // repeat.
  Press(AnswerKey());
  Wait(0.05);
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Add"), Text("TurnPlayer") + "2"));
}

TEST_F(GameOver, ALanguageSwitchMidGameRewritesEveryTextTheControllerWrote) {
  Boot();
  Begin(GameManager::Challenge, 1);
  PersonTurn(3);
  Wait(0.8);  // the computer's turn
  gm->ChangeGameLanguage(2);
  EXPECT_EQ(TextOf("tGameMode"), Text("P.GameMode") + Text("P.M2"));
  // Text looks words up in the current language, so comparing labels with Text alone would also
  // pass if the switch had changed nothing. The literals in this test rule that out.
  EXPECT_EQ(Text("P.M2"), "Desafío");
  EXPECT_EQ(TextOf("tPlayerTurn"), Text("TurnCPU"));
  EXPECT_EQ(TextOf("tTurnHint"), Text("Hint.Computer"));
  ASSERT_TRUE(WaitForAwaitedKey());
  gm->ChangeGameLanguage(4);  // French, while the player repeats
  EXPECT_EQ(TextOf("tPlayerTurn"), "Joueur 1");
  EXPECT_EQ(TextOf("tTurnHint"), WithArgument(Text("Hint.Repeat"), "Joueur 1"));
  LoseByAWrongKey();
  Wait(0.7);
  ASSERT_TRUE(Shown("gameOverCard"));
  // Two turns were completed, the person's and the computer's. No record was stored, so 2 is also
  // the new best.
  EXPECT_EQ(TextOf("tCardScore"), "2 manches");
  gm->ChangeGameLanguage(3);  // the card and the score line follow
  EXPECT_EQ(TextOf("tCardTitle"), "Perde il giocatore 1");
  EXPECT_EQ(TextOf("tCardScore"), "2 turni");
  EXPECT_EQ(TextOf("tCardBest"), Text("Card.Best") + "2");
  EXPECT_EQ(TextOf("tLastScore"), Text("NewHS") + "2");
  EXPECT_EQ(TextOf("txtPlayAgain"), Text("Card.PlayAgain"));
  EXPECT_EQ(TextOf("tPlayerTurn"), "Giocatore 1");
  gm->ChangeGameLanguage(1);
  EXPECT_EQ(TextOf("tLastScore"), "New record: 2");
}

struct Counted {
  int language;
  int count;
  const char* text;
};
std::string NameOf(const Counted& c) {
  return "Language" + std::to_string(c.language) + "_" + std::to_string(c.count);
}
void PrintTo(const Counted& c, std::ostream* out) {
  *out << NameOf(c) << " \"" << c.text << '"';
}
class CountedWords : public GameOver, public ::testing::WithParamInterface<Counted> {};

// Checks LocalizedCount against literal words, with no use of the fixture's Count and its simpler
// rule.
TEST_P(CountedWords, TheWordAfterACountAgreesWithIt) {
  Boot();
  gm->ChangeGameLanguage(GetParam().language);
  EXPECT_EQ(LocalizedCount(GetParam().count, "Iterations"), GetParam().text);
}

// Zero is where the languages differ most: plural in English and Italian, singular in French.
// Languages 5 and 6 keep one form for 1 and for larger counts.
INSTANTIATE_TEST_SUITE_P(SixLanguages, CountedWords,
                         ::testing::Values(Counted{1, 0, "0 rounds"}, Counted{1, 1, "1 round"},
                                           Counted{1, 2, "2 rounds"}, Counted{2, 1, "1 ronda"},
                                           Counted{2, 11, "11 rondas"}, Counted{3, 1, "1 turno"},
                                           Counted{3, 0, "0 turni"}, Counted{4, 0, "0 manche"},
                                           Counted{4, 1, "1 manche"}, Counted{4, 2, "2 manches"},
                                           Counted{5, 1, "1 babhta"}, Counted{5, 7, "7 babhta"},
                                           Counted{6, 1, "1 round"}, Counted{6, 3, "3 round"}),
                         [](const auto& p) { return NameOf(p.param); });

// No language is chosen here, so the literals also rely on English being the one used on a first
// run. The labels are read after the screen is switched on.
TEST_F(GameOver, TheHighScoreScreenCountsInTheSingularToo) {
  Store().SetInt("HighScore_Classic", 1);
  Store().SetInt("HighScore_Speed", 2);
  Boot();
  Named("screen_HighScores").SetActive(true);
  EXPECT_EQ(TextOf("tClassicHS"), "1 round");
  EXPECT_EQ(TextOf("tSpeedHS"), "2 rounds");
}

}  // namespace
}  // namespace vorlune
