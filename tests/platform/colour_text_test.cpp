#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/colour.h"

namespace vorlune {
namespace {

TEST(ColourText, EncodesRoundingHalvesToEvenAndClamping) {
  struct Case {
    Colour colour;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0.5f, 0.05f, 1.0f, 0.3f}, "800DFF"},  // 127.5 -> 128 (even), 12.75 -> 13; alpha dropped
      {{0.93f, 0.4f, 0.05f, 1.0f}, "ED660D"},
      {{0.05f, 0.25f, 0.69f, 1.0f}, "0D40B0"},
      {{0.87f, 0.02f, 0.11f, 1.0f}, "DE051C"},
      {{0.93f, 0.86f, 0.07f, 1.0f}, "EDDB12"},
      {{1.0f, 0.92156863f, 0.015686275f, 1.0f}, "FFEB04"},
      {{0.5f / 255.0f, 2.5f / 255.0f, 254.5f / 255.0f, 1.0f}, "0002FE"},  // ties go to the even byte
      {{-0.5f, 1.7f, std::numeric_limits<float>::quiet_NaN(), 1.0f}, "00FF00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHexRgb(c.colour), c.text);
}

TEST(ColourText, ParsesTheHtmlHexForms) {
  struct Case {
    const char* text;
    Colour colour;
  };
  const std::vector<Case> cases = {
      {"#800DFF", {128 / 255.0f, 13 / 255.0f, 1.0f, 1.0f}},
      {"#ed660d", {237 / 255.0f, 102 / 255.0f, 13 / 255.0f, 1.0f}},
      {"#F0A", {1.0f, 0.0f, 170 / 255.0f, 1.0f}},
      {"#F0A8", {1.0f, 0.0f, 170 / 255.0f, 136 / 255.0f}},
      {"#00FF0080", {0.0f, 1.0f, 0.0f, 128 / 255.0f}},
  };
  for (const auto& c : cases) {
    Colour out{9, 9, 9, 9};
    EXPECT_TRUE(ParseHtmlColour(c.text, out)) << c.text;
    EXPECT_EQ(out, c.colour) << c.text;
  }
  for (const char* bad :
       {"", "#", "800DFF", "#800DF", "#800DFFA", "#800DFG", "#800DFF ", " #800DFF", "#+1+2+3"}) {
    Colour out{9, 9, 9, 9};
    EXPECT_FALSE(ParseHtmlColour(bad, out)) << '"' << bad << '"';
    EXPECT_EQ(out, (Colour{9, 9, 9, 9})) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace vorlune
