// The round engine of Classic, Shift, Reverse and Speed, and the steps that every engine shares: playing the
// sequence back, answering it against the answer timer, and the won round.
#include <algorithm>
#include <string>

#include "game/game_manager.h"
#include "platform/scene.h"
#include "prefs/key_symbols.h"

namespace vorlune {

namespace {

constexpr float kAnswerTime_sec = 3.0f;
constexpr float kClockTick_sec = 0.5f;
constexpr float kPostWinPause_sec = 0.6f;

// Where each position's colour goes, and so where each recorded key goes, for the clockwise and the
// counter-clockwise shift (buttons 0 top left, 1 top right, 3 bottom right, 2 bottom left).
constexpr std::array<int, 4> kClockwise{1, 3, 0, 2};
constexpr std::array<int, 4> kCounterClockwise{2, 0, 3, 1};

int Digit(const std::string& sequence, std::size_t i) {
  return sequence[i] - '0';
}

void AppendRandomKey(std::string& sequence, Random& random) {
  sequence += static_cast<char>('0' + random.Range(0, 4));
}

void Remap(std::string& sequence, const std::array<int, 4>& to) {
  for (char& c : sequence)
    c = static_cast<char>('0' + to[static_cast<std::size_t>(c - '0')]);
}

}  // namespace

Sequence GameManager::PlayGame(int shiftMode) {
  // Game start.
  std::array<Colour, 4> buttonColors;
  for (int n = 0; n < 4; ++n)
    buttonColors[static_cast<std::size_t>(n)] = ButtonColour(n);
  buttonStartingColors = buttonColors;
  ResetSpeedTimers();
  AppendRandomKey(gameSequence, GetScene().Rand());
  // Speed shortens both timers before every key it plays.
  const std::function<FlashTiming()> roundTiming = [this] {
    if (gameMode == Speed) {
      timer1 = timer1 > timerMin ? timer1 - speedConstant : timerMin;
      timer2 = timer2 > timerMin ? timer2 - speedConstant : timerMin;
    }
    return FlashTiming{timer1, timer2};
  };

  for (;;) {
    co_await PlayBack(roundTiming);
    // Reverse plays forwards and expects backwards. (A named value, not the conditional itself, goes to the
    // child: GCC 12 hands a coroutine a broken copy of a temporary that a conditional makes in a co_await.)
    const std::string expected = gameMode == Reverse ? ReverseGameSequence(gameSequence) : gameSequence;
    co_await AnswerKeys(expected, Milestones::Always);
    if (!gameOver) {
      co_await WinRound();
      co_await WaitSeconds{kPostWinPause_sec};
    }

    // Shift step, after every round, won or lost.
    ShiftColours(shiftMode, buttonColors);

    if (gameOver) {
      GameEnded();
      co_await NextFrame{};
      co_return;
    }
    AppendRandomKey(gameSequence, GetScene().Rand());
  }
}

Sequence GameManager::PlayBack(std::function<FlashTiming()> nextKey) {
  for (std::size_t i = 0; i < gameSequence.size(); ++i) {
    const FlashTiming timing = nextKey();
    const int thisKey = Digit(gameSequence, i);
    buttonShade[static_cast<std::size_t>(thisKey)]->SetActive(true);
    PlayKey(thisKey);
    co_await WaitSeconds{timing.flash_sec};
    buttonShade[static_cast<std::size_t>(thisKey)]->SetActive(false);
    co_await WaitSeconds{timing.gap_sec};
  }
}

Sequence GameManager::AnswerKeys(std::string expected, Milestones milestones) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int thisKey = Digit(expected, i);
    AwaitKey(thisKey);
    while (currentKeyPressed == -1 && !timerUp)
      co_await NextFrame{};
    if (!AnsweredInTime(thisKey)) break;
    if (milestones == Milestones::Always || PlayerPreferences::Instance->debugModeEnabled) {
      CelebrateMilestone(thisSequenceStep - 1);
    }
  }
}

Sequence GameManager::WinRound() {
  co_await WaitSeconds{kPreWinPause_sec};
  PlayOneShot(acWonRound, kWonRoundVolume);
  SetIterationNumberText(std::to_string(thisSequenceStep));
  ++thisSequenceStep;
}

void GameManager::ShiftColours(int shiftMode, std::array<Colour, 4>& buttonColors) {
  switch (shiftMode) {
    case 1:
    case 2: {
      const auto& to = shiftMode == 1 ? kClockwise : kCounterClockwise;
      std::array<Colour, 4> now;
      for (int n = 0; n < 4; ++n)
        now[static_cast<std::size_t>(n)] = ButtonColour(n);
      for (std::size_t a = 0; a < 4; ++a)
        SetButtonColour(to[a], now[a]);
      if (keySymbols != nullptr) keySymbols->Move(to);
      Remap(gameSequence, to);
      break;
    }
    case 3: {
      for (int n = 0; n < 4; ++n)
        buttonColors[static_cast<std::size_t>(n)] = ButtonColour(n);
      std::array<int, 4> p{0, 1, 2, 3};
      for (int n = 4; n > 1;) {
        const int k = GetScene().Rand().Range(0, n);
        --n;
        std::swap(p[static_cast<std::size_t>(n)], p[static_cast<std::size_t>(k)]);
      }
      for (std::size_t j = 0; j < 4; ++j)
        SetButtonColour(p[j], buttonColors[j]);
      if (keySymbols != nullptr) keySymbols->Move(p);
      Remap(gameSequence, p);
      break;
    }
    default:
      break;  // no shift
  }
}

void GameManager::AwaitKey(int key) {
  currentKeyPressed = -1;
  timerUp = false;
  awaitedKey_ = key;
  WaitingTimer = StartSequence(StartWaitTimer());
}

bool GameManager::AnsweredInTime(int key) {
  StopSequence(WaitingTimer);
  awaitedKey_ = -1;
  // A time-out loses even when a correct press came in the same frame.
  if (timerUp || currentKeyPressed != key) {
    gameOver = true;
    lostKey_ = key;
    lostByTimeOut_ = timerUp;
  }
  return !gameOver;
}

Sequence GameManager::StartWaitTimer() {
  timerUp = false;
  // The clip flag starts on the TIC clip and nothing turns it, so every tick sounds acClock_TIC.
  const bool onTic = true;
  const float waitTime = kAnswerTime_sec;
  float currentWait = 0.0f;
  for (;;) {
    PlayOneShot(onTic ? acClock_TIC : acClock_TOC, kClockVolume);
    co_await WaitSeconds{kClockTick_sec};
    currentWait += kClockTick_sec;
    if (currentWait >= waitTime) break;
  }
  timerUp = true;
  co_await NextFrame{};
}

std::string GameManager::ReverseGameSequence(std::string thisString) {
  std::reverse(thisString.begin(), thisString.end());
  return thisString;
}

void GameManager::ResetButtonPositions() {
  for (int n = 0; n < 4; ++n)
    SetButtonColour(n, buttonStartingColors[static_cast<std::size_t>(n)]);
  if (keySymbols != nullptr) keySymbols->ResetPositions();
}

Colour GameManager::ButtonColour(int key) const {
  return gameButtons[static_cast<std::size_t>(key)]->Get<Image>()->GetColour();
}

void GameManager::SetButtonColour(int key, const Colour& colour) {
  gameButtons[static_cast<std::size_t>(key)]->Get<Image>()->SetColour(colour);
}

}  // namespace vorlune
