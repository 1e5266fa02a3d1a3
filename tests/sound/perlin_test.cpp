// Tests of the gradient noise behind the noise wave style.
#include "sound/perlin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlune {
namespace {

TEST(Perlin, StaysWithinZeroToOneAndUsesMostOfIt) {
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int i = 0; i < 600; ++i) {
    for (int j = 0; j < 600; ++j) {
      const float v = Perlin(static_cast<float>(i) * 0.173f - 40.0f, static_cast<float>(j) * 0.291f - 90.0f);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  EXPECT_LT(lowest, 0.1f);
  EXPECT_GT(highest, 0.9f);
}

TEST(Perlin, IsHalfOnTheLatticeAndContinuousBetween) {
  for (float x : {0.0f, 1.0f, -7.0f, 300.0f}) {
    for (float y : {0.0f, 2.0f, -1.0f, 149.0f})
      EXPECT_EQ(Perlin(x, y), 0.5f) << x << ", " << y;
  }
  // Along the line the noise style walks (x = 0), including across lattice lines: small steps, small changes.
  float previous = Perlin(0.0f, -3.0f);
  for (int i = 1; i <= 20000; ++i) {
    const float v = Perlin(0.0f, -3.0f + static_cast<float>(i) * 0.001f);
    ASSERT_LT(std::fabs(v - previous), 0.005f) << "step " << i;
    previous = v;
  }
}

TEST(Perlin, GivesTheSameValuesEverywhere) {
  // Fixed values: a change to the table or the arithmetic changes how every noise tone sounds.
  struct Case {
    float x, y, expected;
  };
  const Case cases[] = {
      {0.0f, 0.3f, 0.67753756f},         {0.0f, 1.7f, 0.374462008f}, {0.0f, 12.25f, 0.461181641f},
      {0.0f, -3.6f, 0.59782511f},        {2.5f, 0.0f, 0.323223293f}, {2.5f, 149.99f, 0.319692135f},
      {-1234.567f, 89.01f, 0.34490025f}, {1e9f, 3.3f, 0.625537992f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Perlin(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(Perlin, NonFiniteCoordinatesGiveTheMiddle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Perlin(nan, 0.3f), 0.5f);
  EXPECT_EQ(Perlin(0.0f, inf), 0.5f);
  EXPECT_EQ(Perlin(-inf, nan), 0.5f);
}

}  // namespace
}  // namespace vorlune
