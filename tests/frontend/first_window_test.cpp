// The first window's size: portrait 9:16, the same share of the display at any resolution.
#include "frontend/sdl/first_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vorlune {
namespace {

struct SizeCase {
  int usableWidth, usableHeight;
  WindowSize expected;
};
std::string NameOf(const SizeCase& c) {
  return std::to_string(c.usableWidth) + "x" + std::to_string(c.usableHeight);
}
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << NameOf(c);
}

class FirstWindow : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FirstWindow, IsPortraitAndFitsTheDisplay) {
  const SizeCase c = GetParam();
  const WindowSize size = FirstWindowSize(c.usableWidth, c.usableHeight);
  EXPECT_EQ(size, c.expected);
  EXPECT_EQ(size.width * 16, size.height * 9);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FirstWindow,
    ::testing::Values(
        SizeCase{1920, 1040, {504, 896}},    // a landscape HD screen with a panel: 7/8 of its height
        SizeCase{1080, 1920, {945, 1680}},   // a tall HD screen
        SizeCase{2160, 3840, {1890, 3360}},  // the same at 4K: twice the size, the same share
        SizeCase{7680, 4320, {2124, 3776}},  // an 8K screen: no cap
        SizeCase{400, 1920, {342, 608}},     // narrower than 9:16: 7/8 of its width
        SizeCase{60, 90, {90, 160}},         // tinier than the least window
        SizeCase{0, 0, {450, 800}}),         // a display that could not be asked
    [](const auto& p) { return NameOf(p.param); });

}  // namespace
}  // namespace vorlune
