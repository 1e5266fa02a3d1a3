#include "frontend/sdl/first_window.h"

#include <algorithm>

namespace vorlune {

WindowSize FirstWindowSize(int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0) return {450, 800};
  // 9:16 in whole steps of 9 x 16, so that the shape is exact.
  const int steps = std::max(10, std::min(usableHeight * 7 / 8 / 16, usableWidth * 7 / 8 / 9));
  return {steps * 9, steps * 16};
}

}  // namespace vorlune
