// The rules of Speed, Reverse and Shift, played through whole games.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "game_fixture.h"

namespace vorlune {
namespace {

using testing::GameFixture;

class RoundEngine : public GameFixture {
 protected:
  RoundEngine() : GameFixture(1000.0, 5) { Boot(); }

  Colour ButtonColour(int k) {
    return gm->gameButtons[static_cast<std::size_t>(k)]->Get<Image>()->GetColour();
  }
  std::array<Colour, 4> Colours() {
    return {ButtonColour(0), ButtonColour(1), ButtonColour(2), ButtonColour(3)};
  }

  // Flash lengths of every key played back since `from`, in order.
  std::vector<double> FlashLengths(double from) {
    std::vector<double> out;
    std::map<std::string, double> lit;
    for (const auto& line : hp.trace.Lines()) {
      const double t = TimeOf(line);
      if (t < from) continue;
      const auto show = line.find(" show buttonShade[");
      const auto hide = line.find(" hide buttonShade[");
      if (show != std::string::npos) lit[line.substr(show + 6)] = t;
      if (hide != std::string::npos) out.push_back(t - lit[line.substr(hide + 6)]);
    }
    return out;
  }
};

TEST_F(RoundEngine, SpeedShortensEveryPlayedBackKeyDownToTheFloor) {
  gm->gameMode = GameManager::Speed;
  StartAGame();
  const double from = FirstTime("event StartGameSignal");
  for (int round = 1; round <= 7; ++round)
    PlayRound();  // 28 keys played back
  ASSERT_TRUE(WaitForAwaitedKey());
  const auto flash = FlashLengths(from);
  ASSERT_GE(flash.size(), 28u);
  const std::pair<int, double> table[] = {{1, 0.385},  {2, 0.370},  {8, 0.280},  {9, 0.265}, {10, 0.250},
                                          {22, 0.070}, {23, 0.055}, {24, 0.065}, {28, 0.065}};
  for (const auto& [key, length] : table)
    EXPECT_NEAR(flash[key - 1], length, 0.0015) << "key " << key;

  // A new Speed game starts from the top again.
  Press(WrongKey());
  Wait(0.01);
  ASSERT_TRUE(gm->gameOver);
  Wait(0.7);  // the expected key's flash at the end is over
  const double second = scene.Time();
  StartAGame();
  Wait(0.5);
  EXPECT_NEAR(FlashLengths(second).at(0), 0.385, 0.0015);
}

TEST_F(RoundEngine, ReversePlaysForwardsAndExpectsBackwards) {
  gm->gameMode = GameManager::Reverse;
  StartAGame();
  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(WaitForAwaitedKey());
    ASSERT_EQ(observer.sequence.size(), static_cast<std::size_t>(round));
    EXPECT_EQ(observer.sequence, gm->gameSequence);  // played forwards
    PlayRound();                                     // answered backwards
  }
  Wait(0.8);
  EXPECT_FALSE(gm->gameOver);
  EXPECT_EQ(gm->thisSequenceStep - 1, 4);
  EXPECT_EQ(GameManager::ReverseGameSequence("0123"), "3210");
  EXPECT_EQ(GameManager::ReverseGameSequence("2"), "2");
  EXPECT_EQ(GameManager::ReverseGameSequence(""), "");
}

// Where each position's colour (and each recorded key) goes.
struct ShiftCase {
  int shiftMode;
  std::array<int, 4> to;  // unused (all -1) for the random shift, which is checked for consistency
};
std::string NameOf(const ShiftCase& c) {
  return c.shiftMode == 1 ? "Clockwise" : c.shiftMode == 2 ? "CounterClockwise" : "Random";
}
void PrintTo(const ShiftCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class ShiftRounds : public RoundEngine, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftRounds, ColoursMoveAndTheSequenceFollowsThemThenALostGameRestoresThem) {
  const ShiftCase& c = GetParam();
  gm->gameMode = GameManager::Shift;
  gm->thisShiftMode = c.shiftMode;
  const auto start = Colours();
  StartAGame();
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(WaitForAwaitedKey());
    const std::string before = gm->gameSequence;
    const auto coloursBefore = Colours();
    PlayRound();
    Wait(0.8);  // past the won-round pauses: the shift has happened and a key was added
    ASSERT_EQ(gm->gameSequence.size(), before.size() + 1);
    std::array<int, 4> to{};
    for (int d = 0; d < 4; ++d) {
      // Wherever a colour went, the keys recorded on it went too.
      int where = -1;
      for (int b = 0; b < 4; ++b) {
        if (ButtonColour(b) == coloursBefore[static_cast<std::size_t>(d)]) where = b;
      }
      ASSERT_GE(where, 0);
      to[static_cast<std::size_t>(d)] = where;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(gm->gameSequence[i] - '0', to[static_cast<std::size_t>(before[i] - '0')]);
    }
    if (c.shiftMode != 3) {
      EXPECT_EQ(to, c.to);
    }
  }
  ASSERT_TRUE(WaitForAwaitedKey());
  Press(WrongKey());
  Wait(0.01);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_EQ(Colours(), start);
}

INSTANTIATE_TEST_SUITE_P(AllDirections, ShiftRounds,
                         ::testing::Values(ShiftCase{1, {1, 3, 0, 2}}, ShiftCase{2, {2, 0, 3, 1}},
                                           ShiftCase{3, {-1, -1, -1, -1}}),
                         [](const auto& p) { return NameOf(p.param); });

TEST_F(RoundEngine, ClockwiseShiftMatchesTheWorkedExample) {
  // Colours (R, G, B, Y) on buttons (0, 1, 2, 3) become (B, R, Y, G), and "0123" becomes "1302".
  const Colour R{1, 0, 0, 1}, G{0, 1, 0, 1}, B{0, 0, 1, 1}, Y{1, 1, 0, 1};
  gm->gameMode = GameManager::Shift;
  gm->thisShiftMode = 1;
  Wait(1.0);
  TapCentre();
  // Stop right where the countdown hands over: the first key is being played back.
  for (int i = 0; i < 5000 && Lines("event StartGameSignal").empty(); ++i)
    scene.Step(dt);
  ASSERT_FALSE(Lines("event StartGameSignal").empty());
  const std::array<Colour, 4> rgby{R, G, B, Y};
  for (int k = 0; k < 4; ++k)
    gm->gameButtons[static_cast<std::size_t>(k)]->Get<Image>()->SetColour(rgby[k]);
  gm->gameSequence = "0123";  // the playback goes on over the whole of it
  for (const char key : std::string("0123")) {
    ASSERT_TRUE(WaitForAwaitedKey());
    ASSERT_EQ(gm->AwaitedKey(), key - '0');
    Press(key - '0');
    scene.Step(dt);
  }
  Wait(0.8);
  EXPECT_EQ(Colours(), (std::array<Colour, 4>{B, R, Y, G}));
  EXPECT_EQ(gm->gameSequence.substr(0, 4), "1302");
}

TEST_F(RoundEngine, APressDuringPlaybackSoundsAndIsForgotten) {
  StartAGame();
  PlayRound();
  Wait(0.8);  // the second round's playback is running
  ASSERT_EQ(gm->AwaitedKey(), -1);
  const int first = gm->gameSequence[0] - '0';
  const auto tones = Lines(" tone ").size();
  Press((first + 1) % 4);
  scene.Step(dt);
  EXPECT_GE(Lines(" tone ").size(), tones + 1);
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(gm->currentKeyPressed, -1);
  Press(first);
  scene.Step(dt);
  EXPECT_FALSE(gm->gameOver);
}

}  // namespace
}  // namespace vorlune
