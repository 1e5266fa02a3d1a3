// Vibration through SDL's haptic API, on the first device that can rumble; nothing where there is none, and
// nothing before FindDevice (which starts SDL's haptic subsystem: the app calls it after its first frame, as
// the scan of the devices takes a while).
#pragma once

#include <SDL.h>

#include "platform/services.h"

namespace vorlune {

class SdlHaptics : public Haptics {
 public:
  SdlHaptics() = default;
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;
  ~SdlHaptics() override;

  // Once: looks for a device that can rumble.
  void FindDevice(ConsoleLog& console);
  bool Searched() const { return searched_; }

  void Vibrate(int milliseconds, int amplitude, bool cancelRunning) override;
  bool Available() const { return haptic_ != nullptr; }

  // Rumble strength 0..1 for an amplitude of 1..255, or -1 for full strength.
  static float Strength(int amplitude);

 private:
  SDL_Haptic* haptic_ = nullptr;
  bool searched_ = false;
};

}  // namespace vorlune
