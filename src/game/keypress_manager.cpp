#include "game/keypress_manager.h"

#include "platform/scene.h"

namespace vorlune {

void KeypressManager::Button_Center_Status(bool value) {
  auto t = static_cast<float>(GetScene().Time());
  if (value) {
    timeSinceLastClick = t - lastClickTime;
    if (timeSinceLastClick <= doubleClickTime) {
      // A double tap claims the single tap whose check is still pending. With none pending (the single
      // tap has already been raised) there is nothing to claim, and a flag left set would swallow the next
      // lone tap, however much later it came.
      if (pendingSingleTaps_ > 0) was2Tap = true;
      Raise(Button_2Click_Center);
    } else {
      ++pendingSingleTaps_;
      StartSequence(Delay1Tap());
    }
    t = static_cast<float>(GetScene().Time());
  }
  lastClickTime = t;
}

Sequence KeypressManager::Delay1Tap() {
  co_await WaitSeconds{doubleClickTime};
  --pendingSingleTaps_;
  if (was2Tap) {
    was2Tap = false;
  } else {
    Raise(Button_Pressed_Center);
  }
  co_await NextFrame{};
}

}  // namespace vorlune
