// The filled shapes that images are drawn as, and the point-in-shape test that touch uses, so what a finger
// hits is what the player sees. Coordinates are box-local: origin at the box centre, y down, `half` the half
// extents.
//
// Triangle, Star (with Circle and Rectangle) are the symbols on the game buttons.
//
// The four quarter shapes are the game buttons: a square quarter of the board with a large rounded outer
// corner (the one away from the board's centre), slightly rounded side corners and a round notch cut at the
// inner corner, where the centre control sits.
#pragma once

#include <optional>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

// Whether a box-local point lies inside the shape.
bool ShapeContains(Image::Shape shape, Vec2 half, Vec2 local);

// Where the shape crosses the row at box-local height y: from `left` to `right`. Every shape meets a row in
// one piece (or not at all), so a shape is drawn as one span per pixel row, exactly as ShapeContains sees it.
struct RowSpan {
  float left;
  float right;
};
std::optional<RowSpan> ShapeRowSpan(Image::Shape shape, Vec2 half, float y);

// Proportions of the shapes, relative to the smaller side of the box.
inline constexpr float kRoundedCornerRatio = 0.25f;  // RoundedRectangle corners
inline constexpr float kQuarterOuterRatio = 0.6f;    // the large outer corner of a quarter
inline constexpr float kQuarterSideRatio = 0.06f;    // its two side corners
inline constexpr float kQuarterNotchRatio = 0.36f;   // the notch at its inner corner
// Relative to the box's half extents:
inline constexpr float kStarInnerRatio = 0.36f;  // where the Star's inner corners lie on the diagonals

}  // namespace vorlune
