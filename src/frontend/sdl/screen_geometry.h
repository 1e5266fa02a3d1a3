// Where elements are on the logical screen. A position is the element's centre relative to its parent's
// centre (a root's parent is the whole screen), y down; scales multiply down the tree and scale positions
// below them.
#pragma once

#include "platform/element.h"

namespace vorlune {

// Smallest side of a slider's or toggle's touch area: 48 dp on a 411 dp wide phone showing the 1080 unit wide
// screen.
inline constexpr float kMinTouchSize = 48.0f * 1080.0f / 411.0f;

struct ScreenBox {
  Vec2 centre;
  Vec2 half;  // half extents, scale applied
  float scale = 1.0f;

  bool Contains(Vec2 p) const;
  // The point relative to the box centre, in screen units.
  Vec2 Local(Vec2 p) const { return {p.x - centre.x, p.y - centre.y}; }
  // Grown (never shrunk) about its centre to at least `side` on each axis.
  ScreenBox AtLeast(float side) const;
};

// The element's box on the logical screen of the given size.
ScreenBox BoxOnScreen(const Element& element, Vec2 screenSize);

}  // namespace vorlune
