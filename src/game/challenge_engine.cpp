// The Challenge engine: the players build the sequence themselves. One player plays against the computer,
// which adds a random key and plays the whole sequence back; two to four players take turns and nothing is
// played back.
#include <algorithm>
#include <string>

#include "game/game_manager.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

namespace {
constexpr float kComputerFlash_sec = 0.4f;
constexpr float kComputerGap_sec = 0.2f;
constexpr float kPreComputerPause_sec = 0.6f;
constexpr int kComputer = 0;
}  // namespace

Sequence GameManager::PlayGameChallenge(int players) {
  players = players > 4 ? 4 : (players < 2 ? 1 : players);
  int currPlayer = 1;
  const std::function<FlashTiming()> computerTiming = [] {
    return FlashTiming{kComputerFlash_sec, kComputerGap_sec};
  };

  for (;;) {
    ShowPlayerTurn(currPlayer);

    if (currPlayer != kComputer) {
      // Repeat the whole sequence so far, three seconds per key.
      if (!gameSequence.empty()) ShowTurnHint(TurnHint::Repeat, currPlayer);
      co_await AnswerKeys(gameSequence, Milestones::InDebugMode);
      // Then add one key, with all the time in the world.
      if (!gameOver) {
        ShowTurnHint(TurnHint::Add, currPlayer);
        currentKeyPressed = -1;
        timerUp = false;
        while (currentKeyPressed == -1)
          co_await NextFrame{};
        gameSequence += static_cast<char>('0' + currentKeyPressed);
      }
    } else {
      ShowTurnHint(TurnHint::Computer);
      gameSequence += static_cast<char>('0' + GetScene().Rand().Range(0, 4));
      co_await PlayBack(computerTiming);
    }

    if (!gameOver) {
      co_await WinRound();
      currPlayer = GetNextPlayer(currPlayer, players);
      if (currPlayer == kComputer) co_await WaitSeconds{kPreComputerPause_sec};
    }

    if (gameOver) {
      GameEnded();
      co_await NextFrame{};
      co_return;
    }
  }
}

}  // namespace vorlune
