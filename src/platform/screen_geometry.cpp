/*
 * Turns an element's place in the tree into a box on the logical screen, and fits a slider's track
 * and knob into such a box. SliderOnScreen keeps no box, so KnobCentre and KnobBox must be given
 * the one that Of was.
 */
#include "platform/screen_geometry.h"

#include <algorithm>
#include <cmath>

namespace vorlune {

bool ScreenBox::Contains(Vec2 p) const {
  return std::abs(p.x - centre.x) <= half.x && std::abs(p.y - centre.y) <= half.y;
}

ScreenBox ScreenBox::AtLeast(float side) const {
  ScreenBox grown = *this;
  grown.half.x = std::max(half.x, side * 0.5f);
  grown.half.y = std::max(half.y, side * 0.5f);
  return grown;
}

namespace {
// Applies the ancestors' placement first, from the root down.
void Place(const Element& e, Vec2& centre, float& scale) {
  if (e.Parent() != nullptr) Place(*e.Parent(), centre, scale);
  // The offset uses the scale gathered from the ancestors, before this element's own: under a root
  // of scale 2, a child at x 10 sits 20 from the root's centre.
  centre.x += e.position.x * scale;
  centre.y += e.position.y * scale;
  scale *= e.scale;
}
}  // namespace

ScreenBox BoxOnScreen(const Element& element, Vec2 screenSize) {
  Vec2 centre{screenSize.x * 0.5f, screenSize.y * 0.5f};
  float scale = 1.0f;
  Place(element, centre, scale);
  return {centre, {element.size.x * 0.5f * scale, element.size.y * 0.5f * scale}, scale};
}

SliderOnScreen SliderOnScreen::Of(const ScreenBox& box) {
  SliderOnScreen s;
  s.horizontal = box.half.x >= box.half.y;
  const ScreenBox touch = box.AtLeast(kMinTouchSize * box.scale);
  const float across = s.horizontal ? touch.half.y : touch.half.x;
  const float along = s.horizontal ? box.half.x : box.half.y;
  // As big as the touch area allows, and never wider than the track.
  const float radius = std::min(kKnobToTouch * across, along);
  // With half extents 200 by 20 at scale 1, the touch area's half height is about 63, the radius
  // about 44, and the track runs from -156 to 156 around the centre.
  s.track.knobRadius = radius;
  if (s.horizontal) {
    s.track.start = box.centre.x - box.half.x + radius;
    s.track.end = box.centre.x + box.half.x - radius;
  } else {
    // y grows downwards, so the start, at the bottom, is the larger value.
    s.track.start = box.centre.y + box.half.y - radius;
    s.track.end = box.centre.y - box.half.y + radius;
  }
  return s;
}

Vec2 SliderOnScreen::KnobCentre(const ScreenBox& box, float fraction) const {
  const float at = track.KnobAt(fraction);
  return horizontal ? Vec2{at, box.centre.y} : Vec2{box.centre.x, at};
}

ScreenBox SliderOnScreen::KnobBox(const ScreenBox& box, float fraction) const {
  const float r = kHeldKnobScale * track.knobRadius;
  return {KnobCentre(box, fraction), {r, r}, box.scale};
}

}  // namespace vorlune
