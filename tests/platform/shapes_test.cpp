/*
 * Samples a grid of points over several shapes and checks that ShapeRowSpan and ShapeContains
 * agree wherever a point is clear of the span's edges.
 */
#include "platform/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlune {
namespace {

// A shape is drawn one span per row; the spans must cover exactly the points that a touch hits.
TEST(Shapes, EveryRowSpanHoldsWhatTheHitTestHoldsAndNothingElse) {
  const struct {
    Image::Shape shape;
    Vec2 half;
  } cases[] = {
      {Image::Shape::Rectangle, {200, 100}},
      {Image::Shape::RoundedRectangle, {300, 55}},
      {Image::Shape::Circle, {165, 165}},
      {Image::Shape::QuarterTopLeft, {235, 235}},
      {Image::Shape::QuarterTopRight, {235, 235}},
      {Image::Shape::QuarterBottomLeft, {235, 235}},
      {Image::Shape::QuarterBottomRight, {235, 235}},
      {Image::Shape::QuarterTopLeft, {300, 120}},
      {Image::Shape::Triangle, {70, 70}},
      {Image::Shape::Star, {70, 70}},
      {Image::Shape::Star, {90, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    int rows = 0;
    // Rows are sampled at their centres: a half height of 55 gives y from -54.5 to 54.5, 110 rows.
    for (float y = -c.half.y + 0.5f; y < c.half.y; y += 1.0f) {
      const auto span = ShapeRowSpan(c.shape, c.half, y);
      for (float x = -c.half.x + 0.25f; x < c.half.x; x += 0.5f) {
        // A point within 0.05 of a span edge sets neither flag, so rounding there cannot fail the
        // test.
        const bool inSpan = span && x >= span->left + 0.05f && x <= span->right - 0.05f;
        const bool outSpan = !span || x < span->left - 0.05f || x > span->right + 0.05f;
        const bool hit = ShapeContains(c.shape, c.half, {x, y});
        if (inSpan) {
          ASSERT_TRUE(hit) << x << ", " << y;
        }
        if (outSpan) {
          ASSERT_FALSE(hit) << x << ", " << y;
        }
      }
      rows += span ? 1 : 0;
    }
    // If both functions found nothing on every row, the checks above would still pass; this rules
    // that out.
    EXPECT_GT(rows, 0);
  }
  EXPECT_FALSE(ShapeRowSpan(Image::Shape::Circle, {10, 10}, 10.5f));
  // Zero width leaves no span even on the centre row.
  EXPECT_FALSE(ShapeRowSpan(Image::Shape::Rectangle, {0, 10}, 0.0f));
}

}  // namespace
}  // namespace vorlune
