// The letterbox: the logical screen fitted into outputs of every shape, and points mapped both ways.
#include "platform/letterbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace vorlune {
namespace {

// Checks the mapping by arithmetic alone, with no window or scene. Each output size is fitted to a
// 1080 by 1920 screen, and the resulting scale and bar offsets are compared with figures worked
// out by hand. The same box then carries points to pixels and back, and points taken from the bars
// must land off the screen. Separate tests take outputs with no area and a cap on the scale.
constexpr float kW = 1080.0f, kH = 1920.0f;

// Whether a logical point lies on the logical screen (not on a bar).
bool OnScreen(const Letterbox& box, Vec2 logical) {
  return logical.x >= 0.0f && logical.y >= 0.0f && logical.x < box.logicalWidth &&
         logical.y < box.logicalHeight;
}

struct FitCase {
  int width, height;
  float scale, offsetX, offsetY;
};
std::string NameOf(const FitCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height);
}
void PrintTo(const FitCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class LetterboxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterboxFit, FitsWholeAndCentred) {
  const FitCase c = GetParam();
  const Letterbox box = Letterbox::Fit(c.width, c.height, kW, kH);
  EXPECT_FLOAT_EQ(box.scale, c.scale);
  EXPECT_NEAR(box.offsetX, c.offsetX, 1e-3);
  EXPECT_NEAR(box.offsetY, c.offsetY, 1e-3);

  // The screen's corners land inside the output, touching two opposite edges.
  const Vec2 topLeft = box.ToPixels({0, 0});
  const Vec2 bottomRight = box.ToPixels({kW, kH});
  EXPECT_GE(topLeft.x, -1e-3f);
  EXPECT_GE(topLeft.y, -1e-3f);
  EXPECT_LE(bottomRight.x, static_cast<float>(c.width) + 1e-3f);
  EXPECT_LE(bottomRight.y, static_cast<float>(c.height) + 1e-3f);
  EXPECT_TRUE(std::abs(bottomRight.x - topLeft.x - static_cast<float>(c.width)) < 1e-2f ||
              std::abs(bottomRight.y - topLeft.y - static_cast<float>(c.height)) < 1e-2f);

  // Both ways round, and the bars lie off the screen.
  for (const Vec2 logical : {Vec2{0, 0}, Vec2{540, 960}, Vec2{1079, 1919}, Vec2{12.5f, 1800}}) {
    SCOPED_TRACE(::testing::Message() << "logical " << logical.x << ", " << logical.y);
    const Vec2 back = box.ToLogical(box.ToPixels(logical));
    EXPECT_NEAR(back.x, logical.x, 1e-2);
    EXPECT_NEAR(back.y, logical.y, 1e-2);
    EXPECT_TRUE(OnScreen(box, back));
  }
  if (box.offsetX >= 1.0f) {
    EXPECT_FALSE(OnScreen(box, box.ToLogical({box.offsetX * 0.5f, static_cast<float>(c.height) * 0.5f})));
    EXPECT_FALSE(OnScreen(box, box.ToLogical({static_cast<float>(c.width) - box.offsetX * 0.5f, 1.0f})));
  }
  if (box.offsetY >= 1.0f) {
    EXPECT_FALSE(OnScreen(box, box.ToLogical({static_cast<float>(c.width) * 0.5f, box.offsetY * 0.5f})));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LetterboxFit,
    ::testing::Values(FitCase{1080, 1920, 1.0f, 0.0f, 0.0f},        // the phone
                      FitCase{540, 960, 0.5f, 0.0f, 0.0f},          // same shape, half size
                      FitCase{1920, 1080, 0.5625f, 656.25f, 0.0f},  // landscape: bars left and right
                      FitCase{1080, 3000, 1.0f, 0.0f, 540.0f},      // taller: bars above and below
                      FitCase{90, 160, 1.0f / 12.0f, 0.0f, 0.0f},   // tiny
                      FitCase{64, 64, 64.0f / 1920.0f, 14.0f, 0.0f},
                      FitCase{3, 1, 1.0f / 1920.0f, 1.21875f, 0.0f}),
    [](const auto& p) { return NameOf(p.param); });

TEST(Letterbox, AnEmptyOutputShowsNothingAndMapsEveryPointOff) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 500}, std::pair{500, -1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Letterbox box = Letterbox::Fit(w, h, kW, kH);
    EXPECT_EQ(box.scale, 0.0f);
    EXPECT_FALSE(OnScreen(box, box.ToLogical({0, 0})));
    EXPECT_FALSE(OnScreen(box, box.ToLogical({10, 10})));
  }
}

TEST(Letterbox, AnOutputBeyondTheLargestScaleShowsTheScreenAtThatScaleCentred) {
  const Letterbox box = Letterbox::Fit(16000, 16000, kW, kH, 4.0f);
  EXPECT_EQ(box.scale, 4.0f);
  EXPECT_FLOAT_EQ(box.offsetX, (16000.0f - 4.0f * kW) / 2.0f);
  EXPECT_FLOAT_EQ(box.offsetY, (16000.0f - 4.0f * kH) / 2.0f);
  const Vec2 centre = box.ToLogical({8000.0f, 8000.0f});
  EXPECT_FLOAT_EQ(centre.x, kW / 2.0f);
  EXPECT_FLOAT_EQ(centre.y, kH / 2.0f);
  EXPECT_FALSE(OnScreen(box, box.ToLogical({10.0f, 8000.0f})));
  // Below it, the cap changes nothing.
  EXPECT_EQ(Letterbox::Fit(1080, 1920, kW, kH, 4.0f).scale, 1.0f);
}

}  // namespace
}  // namespace vorlune
