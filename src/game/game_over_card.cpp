/*
 * Turns one finished game's result into the card's lines and keeps that result, so a language
 * switch can write them again.
 */
#include "game/game_over_card.h"

#include <cassert>
#include <string>

#include "i18n/game_dictionary.h"

namespace vorlune {

namespace {

// A hidden line is emptied too, so no text of an earlier game stays in it.
void SetLine(TextLabel* label, bool shown, std::string text) {
  label->GetElement().SetActive(shown);
  label->SetText(shown ? std::move(text) : std::string());
}

}  // namespace

void GameOverCard::Awake() {
  assert(tCardTitle && tCardScore && tCardRecord && tCardBest && tCardExpected);
}

void GameOverCard::Show(const Result& result) {
  result_ = result;
  Fill();
  GetElement().SetActive(true);
}

void GameOverCard::Retranslate() {
  if (Shown()) Fill();
}

void GameOverCard::Fill() {
  const Result& r = result_;
  std::string title;
  // The first match wins: a Challenge turn lost by time-out names the player, not the time-out.
  if (r.endedByPlayer) {
    title = Localized("Card.Ended");
  } else if (r.losingPlayer >= 1) {
    title = WithArgument(Localized("Card.PlayerLost"), std::to_string(r.losingPlayer));
  } else {
    title = Localized(r.timedOut ? "Card.TimeUp" : "Card.GameOver");
  }
  tCardTitle->SetText(title);
  tCardScore->SetText(LocalizedCount(r.score, "Iterations"));
  SetLine(tCardRecord, r.newRecord, Localized("Card.NewRecord"));
  // A best of 0 still shows; only a negative one hides the line.
  SetLine(tCardBest, r.best >= 0, Localized("Card.Best") + std::to_string(r.best));
  const bool expected = r.expectedKey >= 0 && r.expectedKey <= 3;
  // With key -1 the text is still built, but SetLine drops it.
  SetLine(tCardExpected, expected,
          WithArgument(Localized("Card.Expected"), Localized("Card.Key" + std::to_string(r.expectedKey))));
}

}  // namespace vorlune
