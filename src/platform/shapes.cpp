#include "platform/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlune {

namespace {

// Which way a quarter's outer corner points: -1 or +1 on each axis.
struct Facing {
  float x;
  float y;
};

Facing FacingOf(Image::Shape shape) {
  switch (shape) {
    case Image::Shape::QuarterTopLeft:
      return {-1, -1};
    case Image::Shape::QuarterTopRight:
      return {1, -1};
    case Image::Shape::QuarterBottomLeft:
      return {-1, 1};
    default:
      return {1, 1};
  }
}

bool IsQuarter(Image::Shape shape) {
  return shape == Image::Shape::QuarterTopLeft || shape == Image::Shape::QuarterTopRight ||
         shape == Image::Shape::QuarterBottomLeft || shape == Image::Shape::QuarterBottomRight;
}

bool InsideRoundedCorner(Vec2 p, Vec2 corner, float radius, float towardX, float towardY) {
  // `corner` is the box corner; the rounding's centre lies `radius` inside along (towardX, towardY).
  const Vec2 centre{corner.x + towardX * radius, corner.y + towardY * radius};
  const bool inCornerSquare = (p.x - centre.x) * towardX < 0.0f && (p.y - centre.y) * towardY < 0.0f;
  if (!inCornerSquare) return true;
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

bool ShapeContains(Image::Shape shape, Vec2 half, Vec2 local) {
  if (std::abs(local.x) > half.x || std::abs(local.y) > half.y) return false;
  const float side = 2.0f * std::min(half.x, half.y);
  if (shape == Image::Shape::Rectangle) return true;
  if (shape == Image::Shape::Circle) {
    const float nx = local.x / half.x, ny = local.y / half.y;
    return nx * nx + ny * ny <= 1.0f;
  }
  if (shape == Image::Shape::RoundedRectangle) {
    const float r = kRoundedCornerRatio * side;
    return InsideRoundedCorner(local, {-half.x, -half.y}, r, 1, 1) &&
           InsideRoundedCorner(local, {half.x, -half.y}, r, -1, 1) &&
           InsideRoundedCorner(local, {half.x, half.y}, r, -1, -1) &&
           InsideRoundedCorner(local, {-half.x, half.y}, r, 1, -1);
  }
  if (shape == Image::Shape::Triangle) {
    // As wide as the box at the bottom, narrowing evenly to the apex.
    return std::abs(local.x) <= half.x * (local.y + half.y) / (2.0f * half.y);
  }
  if (shape == Image::Shape::Star) {
    // Two rhombi across each other, one tall and one wide, meeting at the inner corners on the diagonals.
    const float u = std::abs(local.x) / half.x, v = std::abs(local.y) / half.y;
    constexpr float r = kStarInnerRatio;
    return (1.0f - r) * u + r * v <= r || r * u + (1.0f - r) * v <= r;
  }
  if (!IsQuarter(shape)) return true;
  // Into the top-left quarter's frame.
  const Facing f = FacingOf(shape);
  const Vec2 p{local.x * -f.x, local.y * -f.y};
  const float outer = kQuarterOuterRatio * side, sideR = kQuarterSideRatio * side;
  const float notch = kQuarterNotchRatio * side;
  const float nx = p.x - half.x, ny = p.y - half.y;
  if (nx * nx + ny * ny < notch * notch) return false;
  return InsideRoundedCorner(p, {-half.x, -half.y}, outer, 1, 1) &&
         InsideRoundedCorner(p, {half.x, -half.y}, sideR, -1, 1) &&
         InsideRoundedCorner(p, {-half.x, half.y}, sideR, 1, -1);
}

std::optional<RowSpan> ShapeRowSpan(Image::Shape shape, Vec2 half, float y) {
  if (half.x <= 0.0f || half.y <= 0.0f || std::abs(y) > half.y) return std::nullopt;
  if (shape == Image::Shape::Rectangle) return RowSpan{-half.x, half.x};
  // A point of the row inside the shape (the middle, for all but the rows that a large corner cuts), then
  // the edges on either side of it by bisection, to well under a pixel.
  constexpr int kProbes = 16;
  constexpr int kHalfProbes = kProbes / 2;
  constexpr int kSteps = 14;
  std::optional<float> inside;
  for (int i = 0; i <= kProbes && !inside; ++i) {
    const int k = (i + 1) / 2 * (i % 2 == 0 ? 1 : -1);  // 0, -1, 1, -2, 2, ...
    const float x = half.x * static_cast<float>(k) / static_cast<float>(kHalfProbes + 1);
    if (ShapeContains(shape, half, {x, y})) inside = x;
  }
  if (!inside) return std::nullopt;
  auto edge = [&](float in, float out) {
    if (ShapeContains(shape, half, {out, y})) return out;
    for (int i = 0; i < kSteps; ++i) {
      const float mid = 0.5f * (in + out);
      (ShapeContains(shape, half, {mid, y}) ? in : out) = mid;
    }
    return in;
  };
  return RowSpan{edge(*inside, -half.x), edge(*inside, half.x)};
}

}  // namespace vorlune
