// Turns the raw button callbacks of the game screen into the three input events.
#pragma once

#include "platform/element.h"
#include "platform/event.h"

namespace vorlune {

class KeypressManager : public ComponentOf<KeypressManager> {
 public:
  static inline StaticEvent<> Button_Pressed_Center{
      "Button_Pressed_Center"};  // single tap of the centre control
  static inline StaticEvent<> Button_2Click_Center{
      "Button_2Click_Center"};                                      // double tap of the centre control
  static inline StaticEvent<int> Button_Pressed{"Button_Pressed"};  // a game button, by key index

  // Longest interval between the previous centre call and a tap for the tap to be a double tap; also the
  // delay of the single-tap event.
  static constexpr float doubleClickTime = 0.5f;

  void Button_0_Status() { Raise(Button_Pressed, 0); }
  void Button_1_Status() { Raise(Button_Pressed, 1); }
  void Button_2_Status() { Raise(Button_Pressed, 2); }
  void Button_3_Status() { Raise(Button_Pressed, 3); }

  // The centre control: true on a tap, false on a release (which only moves the reference time).
  void Button_Center_Status(bool value);

 private:
  Sequence Delay1Tap();

  float lastClickTime = 0.0f;
  float timeSinceLastClick = 0.0f;
  bool was2Tap = false;        // a double tap has claimed a pending single tap
  int pendingSingleTaps_ = 0;  // single-tap checks started and not yet decided
};

}  // namespace vorlune
