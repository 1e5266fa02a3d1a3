// Challenge: the players build the sequence; one player plays against the computer, two to four take turns.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace vorlune {
namespace {

using testing::GameFixture;

class ChallengeGame : public GameFixture {
 protected:
  ChallengeGame() : GameFixture(100.0, 3) { Boot(); }

  void Start(int players) {
    gm->gameMode = GameManager::Challenge;
    gm->playersQty = players;
    StartAGame();
  }
  // Waits for the computer to add its key and play the whole sequence back.
  void ComputerTurn() {
    const std::size_t before = gm->gameSequence.size();
    for (int i = 0; i < 500 && gm->gameSequence.size() == before; ++i)
      scene.Step(dt);
    ASSERT_EQ(gm->gameSequence.size(), before + 1);
    Wait(0.6 * static_cast<double>(before + 1) + 0.15 + 0.05);  // the playback and the won-turn pause
  }
  // Whose turns the turn label announced, in order: 1 to 4 for people, 0 for the computer.
  std::vector<int> Turns() {
    std::vector<int> out;
    for (const auto& l : Lines("text tPlayerTurn ")) {
      const std::string shown = l.substr(l.find('"'));
      if (shown == Trace::Quote(Text("TurnCPU"))) {
        out.push_back(0);
        continue;
      }
      const int player = shown[shown.size() - 2] - '0';
      EXPECT_EQ(shown, Trace::Quote(Text("TurnPlayer") + std::to_string(player)));
      out.push_back(player);
    }
    return out;
  }
};

TEST_F(ChallengeGame, OnePlayerAlternatesWithTheComputer) {
  Start(1);
  PersonTurn(2);  // nothing to repeat on the first turn
  ComputerTurn();
  EXPECT_EQ(gm->gameSequence.size(), 2u);
  const auto playedBack = Lines("show buttonShade[").size();
  PersonTurn(0);
  EXPECT_EQ(Lines("show buttonShade[").size(), playedBack);  // a person's turn plays nothing back
  ComputerTurn();
  EXPECT_EQ(gm->gameSequence.size(), 4u);
  EXPECT_EQ(gm->thisSequenceStep - 1, 4);  // every completed turn counts, the computer's too
  EXPECT_EQ(Turns(), (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(ChallengeGame, TwoPlayersTakeTurnsAndTheComputerNeverPlays) {
  Start(2);
  const auto jingle = Lines("show buttonShade[").size();
  PersonTurn(1);
  PersonTurn(3);
  PersonTurn(0);
  Wait(1.0);
  EXPECT_EQ(Lines("show buttonShade[").size(), jingle);
  EXPECT_EQ(gm->gameSequence, "130");
  EXPECT_EQ(Turns(), (std::vector<int>{1, 2, 1, 2}));
}

struct Clamp {
  int asked;
  std::vector<int> turns;  // after three turns
};
std::string NameOf(const Clamp& c) {
  return "Asked" + std::to_string(c.asked);
}
void PrintTo(const Clamp& c, std::ostream* out) {
  *out << NameOf(c);
}
class ChallengeClamp : public ChallengeGame, public ::testing::WithParamInterface<Clamp> {};

TEST_P(ChallengeClamp, PlayerCountsAreClampedForTheTurnOrder) {
  Start(GetParam().asked);
  PersonTurn(1);
  if (GetParam().asked <= 1) {
    ComputerTurn();
  } else {
    PersonTurn(2);
  }
  PersonTurn(3);
  Wait(0.9);  // the next turn is announced after the won-turn pause (and the computer's wait)
  EXPECT_EQ(Turns(), GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(Counts, ChallengeClamp,
                         ::testing::Values(Clamp{0, {1, 0, 1, 0}}, Clamp{4, {1, 2, 3, 4}},
                                           Clamp{6, {1, 2, 3, 4}}),
                         [](const auto& p) { return NameOf(p.param); });

TEST_F(ChallengeGame, AddingAKeyHasNoTimeLimitButRepeatingHasThreeSeconds) {
  Start(2);
  Wait(20.0);  // player 1 thinks for a long time
  EXPECT_FALSE(gm->gameOver);
  EXPECT_TRUE(Lines("clip acClock_TIC").empty());
  PersonTurn(2);
  ASSERT_TRUE(WaitForAwaitedKey());  // player 2 must repeat the 2
  Wait(3.2);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_EQ(Lines("clip acClock_TIC").size(), 6u);
  EXPECT_EQ(gm->gameSequence, "2");  // nothing was appended
}

TEST_F(ChallengeGame, AWrongRepeatEndsTheGameWithTheTurnsCompleted) {
  Start(2);
  PersonTurn(2);
  PersonTurn(1);
  ASSERT_TRUE(WaitForAwaitedKey());
  Press(WrongKey());
  Wait(0.05);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_EQ(gm->gameSequence, "21");
  EXPECT_EQ(hp.UntracedStore().GetInt("HighScore_Challenge_2", 0), 2);
}

}  // namespace
}  // namespace vorlune
