// Symbols on the game buttons, so that colour is never the only cue: a player who cannot tell two colours
// apart still tells the buttons apart, and follows the sequence by them.
//
// KeySymbols looks after the symbols of four buttons (circle, triangle, square, star). Each button carries
// its symbol on its plain face and on each of its lit faces (its pressed look, its flash): an element with an
// Image in the symbol's shape, drawn in MarkColour of the face under it (MarkLook), so the symbol lights with
// its button. The symbols show while the ButtonSymbols setting is on: read each time the component becomes
// active, and followed at once when the setting changes. A symbol belongs to a colour: where a game moves the
// colours between the buttons, it moves their symbols with them.
#pragma once

#include <array>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"
#include "prefs/player_preferences.h"

namespace vorlune {

class KeySymbols : public ComponentOf<KeySymbols>, public ButtonSymbolsView {
 public:
  // The symbol of each key's colour.
  static constexpr std::array<Image::Shape, 4> kShapes{Image::Shape::Circle, Image::Shape::Triangle,
                                                       Image::Shape::Rectangle, Image::Shape::Star};

  // Configured by the layout: entry n holds every symbol element of button n, each with an Image.
  std::array<std::vector<Element*>, 4> symbols;

  void ShowButtonSymbols(bool shown) override;
  // After the colour on each button a went to button to[a] (to holds 0..3 once each): the symbols follow.
  void Move(const std::array<int, 4>& to);
  // Every button shows its own key's symbol again.
  void ResetPositions();
  // The key whose symbol button 0..3 shows.
  int SymbolOn(int button) const { return symbolOf_[static_cast<std::size_t>(button)]; }

 protected:
  void OnEnable() override;

 private:
  void ShowShapes();
  std::array<int, 4> symbolOf_{0, 1, 2, 3};
};

// The on/off setting of the button symbols. goState[0] shows while it is off, goState[1] while it is on.
class ButtonSymbolsScript : public ComponentOf<ButtonSymbolsScript> {
 public:
  std::array<Element*, 2> goState{};

  // Shows the indicator of the stored ButtonSymbols.
  void LoadState();
  // Stores ButtonSymbols, which shows or hides the symbols at once; the indicators change at the next
  // LoadState.
  void SetButtonSymbols(bool thisState);

 protected:
  void OnEnable() override { LoadState(); }
};

}  // namespace vorlune
