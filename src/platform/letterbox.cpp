/*
 * Derives one scale and two offsets from the window size; the two point conversions apply them in
 * opposite directions.
 */
#include "platform/letterbox.h"

#include <algorithm>

namespace vorlune {

Letterbox Letterbox::Fit(int outputWidth, int outputHeight, float logicalW, float logicalH, float maxScale) {
  Letterbox box;
  box.logicalWidth = logicalW;
  box.logicalHeight = logicalH;
  // Returns before the divisions below, which a zero logical size would break; the offsets stay 0.
  if (outputWidth <= 0 || outputHeight <= 0 || logicalW <= 0.0f || logicalH <= 0.0f) {
    box.scale = 0.0f;
    return box;
  }
  const auto w = static_cast<float>(outputWidth);
  const auto h = static_cast<float>(outputHeight);
  // With 1000 x 600 pixels, a 400 x 300 area and no cap, min(2.5, 2) gives 2, so the offsets are
  // 100 and 0.
  box.scale = std::min({w / logicalW, h / logicalH, maxScale});
  box.offsetX = (w - logicalW * box.scale) * 0.5f;
  box.offsetY = (h - logicalH * box.scale) * 0.5f;
  return box;
}

Vec2 Letterbox::ToLogical(Vec2 pixel) const {
  // With no area to show, every point lies off the screen.
  if (scale <= 0.0f) return {-1.0f, -1.0f};
  // Not clamped: a point on a bar comes out negative or beyond the logical size.
  return {(pixel.x - offsetX) / scale, (pixel.y - offsetY) / scale};
}

Vec2 Letterbox::ToPixels(Vec2 logical) const {
  return {offsetX + logical.x * scale, offsetY + logical.y * scale};
}

}  // namespace vorlune
