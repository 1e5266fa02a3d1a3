/*
 * Reads SDL's counter afresh on each call.
 */
#include "frontend/sdl/loop_clock.h"

#include <SDL.h>

namespace vorlune {

LoopClock MachineClock() {
  return [] {
    // Casting before dividing keeps the fractions of a second.
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  };
}

}  // namespace vorlune
