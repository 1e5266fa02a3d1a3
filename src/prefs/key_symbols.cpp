/*
 * Keeps which key's symbol each of four buttons shows, and writes it to the symbol elements as a
 * shape. Move and ResetPositions change that mapping and then redraw the shapes, while visibility
 * follows the stored setting on its own path.
 */
#include "prefs/key_symbols.h"

namespace vorlune {

void KeySymbols::OnEnable() {
  ShowShapes();
  if (PlayerPreferences::Instance != nullptr) ShowButtonSymbols(PlayerPreferences::Instance->ButtonSymbols());
}

void KeySymbols::ShowButtonSymbols(bool shown) {
  for (const auto& onButton : symbols) {
    for (Element* symbol : onButton) {
      if (symbol != nullptr) symbol->SetActive(shown);
    }
  }
}

void KeySymbols::Move(const std::array<int, 4>& to) {
  // Built apart from symbolOf_ so that an early return leaves the old mapping whole; -1 marks a
  // button not yet taken, which exposes a repeated target. From {0, 1, 2, 3}, a move to {1, 2, 3,
  // 0} gives {3, 0, 1, 2}.
  std::array<int, 4> moved{-1, -1, -1, -1};
  for (std::size_t a = 0; a < 4; ++a) {
    const int target = to[a];
    // Not a permutation of the buttons: nothing moves.
    if (target < 0 || target >= 4 || moved[static_cast<std::size_t>(target)] != -1) return;
    moved[static_cast<std::size_t>(target)] = symbolOf_[a];
  }
  symbolOf_ = moved;
  ShowShapes();
}

void KeySymbols::ResetPositions() {
  symbolOf_ = {0, 1, 2, 3};
  ShowShapes();
}

void KeySymbols::ShowShapes() {
  for (std::size_t b = 0; b < symbols.size(); ++b) {
    const Image::Shape shape = kShapes[static_cast<std::size_t>(symbolOf_[b])];
    for (Element* symbol : symbols[b]) {
      if (Image* image = symbol != nullptr ? symbol->Get<Image>() : nullptr) image->SetShape(shape);
    }
  }
}

void ButtonSymbolsScript::LoadState() {
  if (PlayerPreferences::Instance == nullptr) return;
  const bool on = PlayerPreferences::Instance->ButtonSymbols();
  if (goState[1] != nullptr) goState[1]->SetActive(on);
  if (goState[0] != nullptr) goState[0]->SetActive(!on);
}

void ButtonSymbolsScript::SetButtonSymbols(bool thisState) {
  if (PlayerPreferences::Instance != nullptr) PlayerPreferences::Instance->SetButtonSymbols(thisState);
}

}  // namespace vorlune
