// Fits the logical screen into a window of any shape: uniform scale, centred, bars on the two free
// sides.
#pragma once

#include <limits>

#include "platform/element.h"

namespace vorlune {

struct Letterbox {
  // Output pixels per logical unit at most, for the front ends: an 8K display is filled; a larger output
  // shows the screen at that size with bars, so that a frame never costs more than one of that display.
  static constexpr float kMaxScale = 4.0f;

  float scale = 1.0f;    // output pixels per logical unit
  float offsetX = 0.0f;  // output pixel of logical x = 0
  float offsetY = 0.0f;  // output pixel of logical y = 0
  float logicalWidth = 0.0f;
  float logicalHeight = 0.0f;

  // The largest centred fit of a logical area into an output of the given pixel size. An empty output (a
  // minimised window reports 0 x 0) gets a scale of zero: nothing is drawn and no point maps inside.
  // At most `maxScale` output pixels a logical unit: beyond it the screen stays that size, centred.
  static Letterbox Fit(int outputWidth, int outputHeight, float logicalW, float logicalH,
                       float maxScale = std::numeric_limits<float>::infinity());

  Vec2 ToLogical(Vec2 pixel) const;
  Vec2 ToPixels(Vec2 logical) const;

  bool operator==(const Letterbox&) const = default;
};

}  // namespace vorlune
