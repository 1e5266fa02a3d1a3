// A whole game on the real layout: the start, the rounds of Classic, losing, Tune play and the controller's
// wiring.
#include <gtest/gtest.h>

#include "game/keypress_manager.h"
#include "game/start_message.h"
#include "game_fixture.h"

namespace vorlune {
namespace {

using testing::GameFixture;

// Milliseconds of game time, so timelines read exactly.
class ClassicGame : public GameFixture {
 protected:
  ClassicGame() : GameFixture(1000.0) { Boot(); }
};

TEST_F(ClassicGame, RoundOneFromTheTapToTheNextRound) {
  Wait(1.0);
  TapCentre();  // lands in the next frame, at 1.001
  Wait(0.6);
  EXPECT_NEAR(FirstTime("event Button_Pressed_Center"), 1.501, 1e-9);
  EXPECT_NEAR(FirstTime("text startMessage \"3\""), 1.501, 1e-9);
  EXPECT_TRUE(Named("center_Game").ActiveSelf());
  EXPECT_FALSE(Named("centerButton").ActiveSelf());
  Wait(1.6);
  const double signal = FirstTime("event StartGameSignal");
  EXPECT_NEAR(signal - 1.501, 1.5, 0.07);  // three messages of about half a second
  EXPECT_GT(FirstTime("text startMessage \"2\""), 1.501);

  // Round 1: one key lit for 0.4 s, then the answer timer ticks at once and every 0.5 s.
  ASSERT_EQ(gm->gameSequence.size(), 1u);
  const std::string shade = "buttonShade[" + gm->gameSequence + "]";
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(TimeOf(LinesSince(signal, "show " + shade).at(0)), signal);
  EXPECT_NEAR(TimeOf(LinesSince(signal, "hide " + shade).at(0)) - signal, 0.4, 0.0015);
  const auto ticks = Lines("clip acClock_TIC 0.25");
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_NEAR(TimeOf(ticks[0]) - signal, 0.6, 0.003);
  Wait(0.7);
  EXPECT_EQ(Lines("clip acClock_TIC 0.25").size(), 2u);

  // A correct key: the won-round clip 0.15 s later, the round count on every label, 0.6 s to the next round.
  const double pressed = scene.Time();
  Press(AnswerKey());
  Wait(0.3);
  EXPECT_NEAR(FirstTime("clip acWonRound 0.45") - pressed, 0.15, 0.003);
  EXPECT_EQ(FirstTime("text tIterationNumber[0] \"1\""), FirstTime("clip acWonRound"));
  EXPECT_EQ(FirstTime("text tIterationNumber[1] \"1\""), FirstTime("clip acWonRound"));
  EXPECT_EQ(gm->thisSequenceStep, 2);
  EXPECT_EQ(Lines("clip acClock_TIC").size(), 2u);  // the timer stopped with the press
  Wait(0.5);
  ASSERT_EQ(gm->gameSequence.size(), 2u);
  const auto shows = LinesSince(signal, "show buttonShade[");
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_NEAR(TimeOf(shows[1]) - FirstTime("clip acWonRound"), 0.6, 0.003);
  EXPECT_FALSE(gm->gameOver);
}

TEST_F(ClassicGame, ThreeSilentSecondsSoundSixTicksAndEndTheGame) {
  StartAGame();
  ASSERT_TRUE(WaitForAwaitedKey());
  const double from = scene.Time();
  Wait(3.2);
  const auto ticks = Lines("clip acClock_TIC");
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_NEAR(TimeOf(ticks[5]) - TimeOf(ticks[0]), 2.5, 0.003);
  EXPECT_NEAR(FirstTime("clip acLostRound 1.00") - TimeOf(ticks[0]), 3.0, 0.003);
  EXPECT_TRUE(Lines("clip acWonRound").empty());
  EXPECT_TRUE(gm->gameOver);
  EXPECT_TRUE(Named("centerButton").ActiveSelf());
  EXPECT_GT(FirstTime("clip acLostRound"), from);
}

TEST_F(ClassicGame, AWrongKeyEndsTheGameAtOnceWithTheScoreSoFar) {
  StartAGame();
  PlayRound();
  Wait(1.0);
  ASSERT_TRUE(WaitForAwaitedKey());
  const double pressed = scene.Time();
  Press(WrongKey());
  Wait(0.1);
  EXPECT_NEAR(FirstTime("clip acLostRound") - pressed, 0.0, 0.003);
  EXPECT_EQ(Lines("clip acWonRound").size(), 1u);
  EXPECT_EQ(gm->thisSequenceStep - 1, 1);  // one round completed
  EXPECT_TRUE(gm->gameOver);
}

TEST_F(ClassicGame, ATapWhileAGameRunsDoesNotStartAnother) {
  StartAGame();
  ASSERT_TRUE(WaitForAwaitedKey());
  const std::string sequence = gm->gameSequence;
  TapCentre();
  Wait(0.7);
  EXPECT_EQ(Lines("event Button_Pressed_Center").size(), 2u);  // the dispatcher still reports it
  EXPECT_EQ(gm->gameSequence, sequence);                       // but the running game goes on alone
  EXPECT_EQ(Lines("text startMessage \"3\"").size(), 1u);
  EXPECT_EQ(scene.Sequences().Count(), 3u);  // the engine, the answer step it awaits, and the answer timer
}

// Tap, release 0.3 s later, tap again 0.3 s after that: the first tap starts the game and the second,
// 0.3 s after the release, opens the menu. After that game a lone tap must start the next one.
TEST_F(ClassicGame, ATapAfterAStartAndAMenuDoubleTapStartsTheNextGame) {
  Control* centre = Named("centerControl").Get<Control>();
  Wait(1.0);
  scene.PostInput([centre] { centre->Press(); });
  Wait(0.3);
  scene.PostInput([centre] { centre->Release(); });
  Wait(0.3);
  scene.PostInput([centre] { centre->Press(); });
  Wait(0.01);
  scene.PostInput([centre] { centre->Release(); });
  Wait(0.1);
  EXPECT_EQ(Lines("event Button_Pressed_Center").size(), 1u);
  EXPECT_EQ(Lines("event Button_2Click_Center").size(), 1u);
  EXPECT_TRUE(Named("panel_Menu").ActiveSelf());
  gm->CloseMenuButtonPressed();
  Wait(9.0);  // the countdown, round one unanswered, the end
  ASSERT_TRUE(gm->gameOver);
  ASSERT_TRUE(Named("centerButton").ActiveSelf());

  TapCentre();
  Wait(0.6);
  EXPECT_EQ(Lines("event Button_Pressed_Center").size(), 2u);
  EXPECT_TRUE(Named("center_Game").ActiveSelf());
  EXPECT_EQ(Lines("text startMessage \"3\"").size(), 2u);
}

class Controller : public GameFixture {
 protected:
  Controller() { Boot(); }
};

TEST_F(Controller, ActivatedTwiceItHoldsOneHandlerOfEachEventAndOnePressSoundsOneTone) {
  Element& screen = gm->GetElement();
  screen.SetActive(false);
  screen.SetActive(true);
  screen.SetActive(false);
  screen.SetActive(true);
  EXPECT_EQ(KeypressManager::Button_Pressed_Center.HandlerCount(), 1u);
  EXPECT_EQ(KeypressManager::Button_2Click_Center.HandlerCount(), 1u);
  EXPECT_EQ(KeypressManager::Button_Pressed.HandlerCount(), 1u);
  EXPECT_EQ(StartMessage::StartGameSignal.HandlerCount(), 1u);
  Wait(1.0);
  const auto before = Lines(" tone ").size();
  Press(3);
  Wait(0.1);
  EXPECT_EQ(Lines(" tone ").size(), before + 1);
}

TEST_F(Controller, PressesOutsideAGameOnlySound) {
  Wait(1.0);
  Press(1);
  Wait(0.1);
  EXPECT_EQ(gm->currentKeyPressed, -1);
  EXPECT_EQ(Lines(" tone 1 ").size(), 2u);  // the jingle's note and the press
  EXPECT_EQ(Lines("vibrate 30").size(), 5u);
}

TEST_F(Controller, ADoubleTapOpensTheMenuInEveryStateAndTheCloseControlHidesIt) {
  Wait(1.0);
  TapCentre();
  Wait(0.2);
  TapCentre();
  Wait(0.1);
  EXPECT_TRUE(Named("panel_Menu").ActiveSelf());
  Named("btnCloseMenu").Get<Control>()->Tap();
  EXPECT_FALSE(Named("panel_Menu").ActiveSelf());
  EXPECT_TRUE(Named("centerButton").ActiveSelf());  // the double tap started nothing
  Wait(2.0);
  EXPECT_TRUE(Lines("event StartGameSignal").empty());
}

TEST_F(Controller, TunePlaysOnlyTonesUntilItsEndControl) {
  gm->gameMode = GameManager::Tune;
  Wait(1.0);
  TapCentre();
  Wait(0.6);
  EXPECT_TRUE(Named("centerPlayData[2]").ActiveSelf());
  EXPECT_FALSE(Named("centerPlayData[0]").ActiveSelf());
  EXPECT_FALSE(Named("centerPlayData[1]").ActiveSelf());
  EXPECT_TRUE(Lines("text startMessage").empty());
  Press(0);
  Press(2);
  Wait(5.0);
  EXPECT_TRUE(Lines("clip acClock_TIC").empty());
  EXPECT_TRUE(gm->gameSequence.empty());
  EXPECT_EQ(scene.Sequences().Count(), 0u);
  Named("btnEndTune").Get<Control>()->Tap();
  EXPECT_TRUE(Named("centerButton").ActiveSelf());
  EXPECT_FALSE(Named("center_Game").ActiveSelf());
  EXPECT_FALSE(gm->gameOver);
  EXPECT_EQ(scene.Services().store.GetInt("TotalGamesPlayed", 0), 1);
  EXPECT_EQ(scene.Services().store.GetInt("PlayedMode_2", 0), 1);
}

// EndTuneMode ends only Tune play. Elsewhere it would put the idle screen back over the running engine, and
// the next start would run a second one beside it.
TEST_F(Controller, EndTuneModeOutsideTunePlayDoesNothing) {
  gm->EndTuneMode();  // idle, before any game
  StartAGame();
  ASSERT_TRUE(WaitForAwaitedKey());
  gm->EndTuneMode();  // a Classic game runs
  EXPECT_TRUE(Named("center_Game").ActiveSelf());
  EXPECT_FALSE(Named("centerButton").ActiveSelf());
  EXPECT_EQ(scene.Services().store.GetInt("TotalGamesPlayed", 0), 0);
  EXPECT_EQ(Lines("console info \"EndTuneMode").size(), 2u);
  Wait(4.0);  // unanswered: the game ends once
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 1u);

  StartAGame();
  Wait(10.0);
  EXPECT_EQ(Lines("diag \"GameEnded\"").size(), 2u);  // one engine per game
  EXPECT_EQ(scene.Services().store.GetInt("TotalGamesPlayed", 0), 2);
  EXPECT_EQ(scene.Services().store.GetInt("PlayedMode_2", 0), 0);
}

TEST_F(Controller, TheJinglePlaysTwoThreeZeroOneAtStart) {
  Wait(0.5);
  const auto tones = Lines(" tone ");
  ASSERT_EQ(tones.size(), 4u);
  const std::vector<std::pair<const char*, const char*>> expected{
      {"0.000 show buttonShade[2]", "0.000 tone 2 "},
      {"0.100 show buttonShade[3]", "0.100 tone 3 "},
      {"0.200 show buttonShade[0]", "0.200 tone 0 "},
      {"0.300 show buttonShade[1]", "0.300 tone 1 "}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Lines(expected[i].first).size(), 1u) << expected[i].first;
    EXPECT_EQ(tones[i].rfind(expected[i].second, 0), 0u) << tones[i];
  }
  EXPECT_EQ(FirstTime("hide buttonShade[2]"), 0.05);
}

TEST(GetNextPlayer, FollowsTheTurnTable) {
  const int table[][3] = {{0, 1, 1}, {1, 1, 0}, {1, 2, 2}, {2, 2, 1}, {3, 4, 4}, {4, 4, 1}};
  for (const auto& row : table) {
    EXPECT_EQ(GameManager::GetNextPlayer(row[0], row[1]), row[2]) << row[0] << " of " << row[1];
  }
}

}  // namespace
}  // namespace vorlune
