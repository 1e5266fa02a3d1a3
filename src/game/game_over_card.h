// The card that a finished game leaves over the board: the score, the mode's best, whether it is a new
// record, the key that was expected and, in Challenge, which player lost. A tap on it is a tap of the
// centre control (the layout binds it so), so it plays again through the same start path as Start.
#pragma once

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

class GameOverCard : public ComponentOf<GameOverCard> {
 public:
  // What the card tells about one finished game.
  struct Result {
    int score = 0;
    int best = -1;  // the mode's record after the game; -1 when the game has no record of its own
    bool newRecord = false;
    int expectedKey = -1;        // the key the game waited for when it was lost; -1 when none was awaited
    bool timedOut = false;       // lost by the answer time running out
    int losingPlayer = 0;        // Challenge: the person (1 to 4) whose turn was lost; 0 in the other modes
    bool endedByPlayer = false;  // ended from the menu rather than lost
  };

  // Configured by the layout: the card's lines, from the top.
  TextLabel* tCardTitle = nullptr;
  TextLabel* tCardScore = nullptr;
  TextLabel* tCardRecord = nullptr;  // shown only for a new record
  TextLabel* tCardBest = nullptr;    // shown only when the game has a record
  TextLabel* tCardExpected = nullptr;

  // Fills the lines in the current language and shows the card.
  void Show(const Result& result);
  void Hide() { GetElement().SetActive(false); }
  bool Shown() const { return GetElement().ActiveSelf(); }
  // Writes the lines again in the current language (after a language switch); nothing while hidden.
  void Retranslate();

 protected:
  void Awake() override;

 private:
  void Fill();
  Result result_;
};

}  // namespace vorlune
