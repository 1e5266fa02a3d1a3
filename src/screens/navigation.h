// Keys and focus: what a key does depends on the screen on top.
//
// Every screen that covers what lies under it (the board, the menu panel, each screen the menu opens, the
// dialogs, the advertisement's cover) carries a ScreenLayer on its root. The screen on top is the last active
// layer in tree order: the one drawn over all the others. KeyNavigator takes the keys of every front end:
//   - the four game keys hold the game buttons, and the centre key the centre control, only while the board
//     is on top; the game-over card over the board changes neither: a game key sounds its button (and puts
//     the card away), the centre key starts the next game;
//   - the back key presses the top layer's back control: on the board it opens the menu, elsewhere it closes
//     the top screen or dialog (a dialog's back control is its "no" or "cancel");
//   - the arrow keys move the focus over the controls, toggles and sliders of the top screen in reading order
//     (rows top to bottom, each row left to right, wrapping round); left and right move a focused slider by
//     one step instead; Enter presses the focused control or switches the focused toggle as a tap would. On
//     the board the arrows do nothing and Enter is the centre key.
// A layer forgets its focus when it closes, so a screen opens without a focus (or on the one it names); the
// menu keeps the focus on the control that opened a screen while that screen is shown.
#pragma once

#include <array>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

enum class NavKey { Button0, Button1, Button2, Button3, Centre, Back, Up, Down, Left, Right, Enter };

// Held down, the arrows repeat; any other key held is one press (the keyboard's repeats of it are dropped).
inline bool RepeatsWhenHeld(NavKey key) {
  return key == NavKey::Up || key == NavKey::Down || key == NavKey::Left || key == NavKey::Right;
}

class ScreenLayer : public ComponentOf<ScreenLayer> {
 public:
  // Configured by the layout.
  Control* back = nullptr;          // what the back key presses; none: the key does nothing here
  Element* initialFocus = nullptr;  // focused when the layer opens; none: nothing is until an arrow key
  std::vector<const Element*> unfocusable;  // skipped by the arrows (the About screen's hidden code keys)

  // The controls, toggles and sliders that take input now, in reading order: active, interactable, under the
  // layer's root and not under a layer of their own.
  std::vector<Element*> FocusOrder() const;
  // The same, unordered.
  std::vector<Element*> Focusable() const;
  // The focused element, while it is in the focus order; else nullptr.
  Element* Focused() const;
  void SetFocus(Element* element) {
    focus_ = element;
    cleared_ = false;
  }
  // No focus (and not the initial one) until the next arrow key: the pointer took over.
  void ClearFocus() {
    focus_ = nullptr;
    cleared_ = true;
  }

 protected:
  void OnDisable() override {
    focus_ = nullptr;
    cleared_ = false;
  }

 private:
  Element* focus_ = nullptr;
  bool cleared_ = false;
};

class KeyNavigator : public ComponentOf<KeyNavigator> {
 public:
  // Configured by the layout.
  ScreenLayer* board = nullptr;
  std::array<Control*, 4> gameButtons{};
  // The centre key presses the first of these that is active (the Tune stop control lies over the centre).
  std::vector<Control*> centre;

  // The active layer drawn over all the others, or nullptr when there is none. The layers are the layout's,
  // found once when the scene starts; they live as long as it.
  ScreenLayer* TopLayer() const;
  // How many layers lie open over the board (the menu, its screens, a dialog): what the back key closes one
  // by one.
  int OpenLayers() const;
  // The focused element of the top layer, for the renderer's focus ring; nullptr when none.
  Element* Focused() const;
  // The pointer was used: the focus ring goes until the next arrow key.
  void ClearFocus();

  void KeyDown(NavKey key);
  void KeyUp(NavKey key);

 protected:
  void Start() override;

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(NavKey::Enter) + 1;

  void Hold(NavKey key, Control* control);
  void MoveFocus(ScreenLayer& layer, int step);
  static void PressFocused(Element& focused);

  std::array<Control*, kKeys> held_{};  // the control each key holds down, until the key goes up
  std::vector<ScreenLayer*> layers_;    // in tree order
};

}  // namespace vorlune
