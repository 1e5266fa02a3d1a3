#include "frontend/sdl/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlune {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kArcSteps = 16;  // segments per quarter circle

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

void Arc(Vec2 centre, float radius, float from, float to, std::vector<Vec2>& outline) {
  for (int i = 0; i <= kArcSteps; ++i) {
    const float t = from + (to - from) * static_cast<float>(i) / kArcSteps;
    outline.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
  }
}

// Outline of a rounded rectangle whose corner radii are given clockwise from the top left (y down), with the
// bottom-right corner optionally replaced by a concave notch. Built for the top-left quarter; other quarters
// mirror it.
void RoundedOutline(Vec2 half, float rTopLeft, float rTopRight, float rBottomRight, float rBottomLeft,
                    float notch, std::vector<Vec2>& outline) {
  const float l = -half.x, t = -half.y, r = half.x, b = half.y;
  Arc({l + rTopLeft, t + rTopLeft}, rTopLeft, kPi, 1.5f * kPi, outline);
  Arc({r - rTopRight, t + rTopRight}, rTopRight, 1.5f * kPi, 2.0f * kPi, outline);
  if (notch > 0.0f) {
    // Concave: around the inner corner from the right edge to the bottom edge.
    Arc({r, b}, notch, 1.5f * kPi, kPi, outline);
  } else {
    Arc({r - rBottomRight, b - rBottomRight}, rBottomRight, 0.0f, 0.5f * kPi, outline);
  }
  Arc({l + rBottomLeft, b - rBottomLeft}, rBottomLeft, 0.5f * kPi, kPi, outline);
}

void Fan(Vec2 hub, const std::vector<Vec2>& outline, std::vector<Vec2>& triangles) {
  for (std::size_t i = 0; i < outline.size(); ++i) {
    triangles.push_back(hub);
    triangles.push_back(outline[i]);
    triangles.push_back(outline[(i + 1) % outline.size()]);
  }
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

void AppendShapeTriangles(Image::Shape shape, Vec2 half, std::vector<Vec2>& triangles) {
  if (half.x <= 0.0f || half.y <= 0.0f) return;
  const float side = 2.0f * std::min(half.x, half.y);
  std::vector<Vec2> outline;
  outline.reserve(5 * (kArcSteps + 1));
  switch (shape) {
    case Image::Shape::Rectangle:
      triangles.insert(triangles.end(), {{-half.x, -half.y},
                                         {half.x, -half.y},
                                         {half.x, half.y},
                                         {-half.x, -half.y},
                                         {half.x, half.y},
                                         {-half.x, half.y}});
      return;
    case Image::Shape::RoundedRectangle: {
      const float r = kRoundedCornerRatio * side;
      RoundedOutline(half, r, r, r, r, 0.0f, outline);
      Fan({0, 0}, outline, triangles);
      return;
    }
    case Image::Shape::Circle:
      for (int i = 0; i < 4 * kArcSteps; ++i) {
        outline.push_back({half.x * std::cos(static_cast<float>(i) * kPi / (2 * kArcSteps)),
                           half.y * std::sin(static_cast<float>(i) * kPi / (2 * kArcSteps))});
      }
      Fan({0, 0}, outline, triangles);
      return;
    default: {
      // Built as the top-left quarter, then mirrored; the hub sits toward the outer corner, from where the
      // whole outline, notch included, is in view.
      RoundedOutline(half, kQuarterOuterRatio * side, kQuarterSideRatio * side, 0.0f,
                     kQuarterSideRatio * side, kQuarterNotchRatio * side, outline);
      const Facing f = FacingOf(shape);
      const Vec2 hub{-0.3f * half.x, -0.3f * half.y};
      const std::size_t first = triangles.size();
      Fan(hub, outline, triangles);
      for (std::size_t i = first; i < triangles.size(); ++i) {
        triangles[i].x *= -f.x;
        triangles[i].y *= -f.y;
      }
      return;
    }
  }
}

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

}  // namespace vorlune
