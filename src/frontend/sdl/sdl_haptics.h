// Vibration through SDL's haptic API, on the first device that can rumble; nothing where there is none.
// Needs SDL's haptic subsystem initialised (or fails quietly when it is not).
#pragma once

#include <SDL.h>

#include "platform/services.h"

namespace vorlune {

class SdlHaptics : public Haptics {
 public:
  explicit SdlHaptics(ConsoleLog& console);
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;
  ~SdlHaptics() override;

  void Vibrate(int milliseconds, int amplitude, bool cancelRunning) override;
  bool Available() const { return haptic_ != nullptr; }

  // Rumble strength 0..1 for an amplitude of 1..255, or -1 for full strength.
  static float Strength(int amplitude);

 private:
  SDL_Haptic* haptic_ = nullptr;
};

}  // namespace vorlune
