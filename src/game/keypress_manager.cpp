#include "game/keypress_manager.h"

#include "platform/scene.h"

namespace vorlune {

void KeypressManager::Button_Center_Status(bool value) {
  auto t = static_cast<float>(GetScene().Time());
  if (value) {
    timeSinceLastClick = t - lastClickTime;
    if (timeSinceLastClick <= doubleClickTime) {
      was2Tap = true;
      Raise(Button_2Click_Center);
    } else {
      StartSequence(Delay1Tap());
    }
    t = static_cast<float>(GetScene().Time());
  }
  lastClickTime = t;
}

Sequence KeypressManager::Delay1Tap() {
  co_await WaitSeconds{doubleClickTime};
  if (was2Tap) {
    was2Tap = false;
  } else {
    Raise(Button_Pressed_Center);
  }
  co_await NextFrame{};
}

}  // namespace vorlune
