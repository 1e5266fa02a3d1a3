// The size the game's window first opens at: portrait 9:16, as tall as most of the display allows, the same
// share of it at any resolution.
#pragma once

namespace vorlune {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The first window on a display whose usable area (without its panels and docks) is `usableWidth` x
// `usableHeight` screen coordinates: 7/8 of its height, or of its width where the area is too narrow for
// that, at least 90 x 160. An area of no size (the display could not be asked) gets 450 x 800.
WindowSize FirstWindowSize(int usableWidth, int usableHeight);

}  // namespace vorlune
