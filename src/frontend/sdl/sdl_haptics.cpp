/*
 * Opens the first haptic device that can rumble, keeps it until destruction and plays vibrations
 * on it.
 */
#include "frontend/sdl/sdl_haptics.h"

#include <algorithm>
#include <string>

namespace vorlune {

void SdlHaptics::FindDevice(ConsoleLog& console) {
  if (searched_) return;
  // Set before the search, so a failed one is not repeated by later calls.
  searched_ = true;
  // Without the subsystem there is simply no vibration.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
  for (int i = 0; i < SDL_NumHaptics() && haptic_ == nullptr; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (h == nullptr) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
      haptic_ = h;
      const char* name = SDL_HapticName(i);
      console.Info(std::string("vibration: ") + (name != nullptr ? name : "device") + " found");
    } else {
      SDL_HapticClose(h);
    }
  }
}

SdlHaptics::~SdlHaptics() {
  if (haptic_ != nullptr) SDL_HapticClose(haptic_);
}

float SdlHaptics::Strength(int amplitude) {
  if (amplitude < 0) return 1.0f;
  // 128 gives about 0.5, and anything above 255 is held at 1.
  return static_cast<float>(std::clamp(amplitude, 0, 255)) / 255.0f;
}

void SdlHaptics::Vibrate(int milliseconds, int amplitude, bool cancelRunning) {
  // A duration of zero or less returns before the stop below, so it does not end a running rumble
  // even with cancelRunning.
  if (haptic_ == nullptr || milliseconds <= 0) return;
  if (cancelRunning) SDL_HapticRumbleStop(haptic_);
  SDL_HapticRumblePlay(haptic_, Strength(amplitude), static_cast<Uint32>(milliseconds));
}

}  // namespace vorlune
