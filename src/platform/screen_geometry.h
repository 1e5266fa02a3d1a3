// Where elements are on the logical screen. A position is the element's centre relative to its parent's
// centre (a root's parent is the whole screen), y down; scales multiply down the tree and scale positions
// below them.
#pragma once

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

// Smallest side of a slider's or toggle's touch area: 48 dp on a 411 dp wide phone showing the 1080 unit wide
// screen.
inline constexpr float kMinTouchSize = 48.0f * 1080.0f / 411.0f;
// A slider knob's radius in parts of half its touch area's short side, and its growth while held.
inline constexpr float kKnobToTouch = 0.7f;
inline constexpr float kHeldKnobScale = 1.15f;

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

// A slider in its box: it runs along the longer side (a vertical one has its minimum at the bottom), and its
// knob travels inside the box, so that the whole knob lies in it at every value.
struct SliderOnScreen {
  bool horizontal = true;
  SliderTrack track;  // along x for a horizontal slider, along y for a vertical one

  static SliderOnScreen Of(const ScreenBox& box);
  // The knob's centre at a fraction, and the pointer's coordinate along the track.
  Vec2 KnobCentre(const ScreenBox& box, float fraction) const;
  float Along(Vec2 point) const { return horizontal ? point.x : point.y; }
  // The knob's square, drawn larger while held: where a pointer takes the knob.
  ScreenBox KnobBox(const ScreenBox& box, float fraction) const;
};

}  // namespace vorlune
