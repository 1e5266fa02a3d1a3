#include <gtest/gtest.h>

#include <algorithm>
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

TEST(LitColour, LuminanceAndContrastFollowWcag) {
  const Colour white{1, 1, 1, 1}, black{0, 0, 0, 1};
  EXPECT_FLOAT_EQ(RelativeLuminance(white), 1.0f);
  EXPECT_FLOAT_EQ(RelativeLuminance(black), 0.0f);
  EXPECT_NEAR(RelativeLuminance({1, 0, 0, 1}), 0.2126f, 1e-6f);
  EXPECT_NEAR(RelativeLuminance({0.5f, 0.5f, 0.5f, 0.2f}), 0.2140f, 1e-3f);  // alpha plays no part
  EXPECT_FLOAT_EQ(ContrastRatio(white, black), 21.0f);
  EXPECT_FLOAT_EQ(ContrastRatio(black, white), 21.0f);
  EXPECT_FLOAT_EQ(ContrastRatio(white, white), 1.0f);
}

// Whatever colour a player picks, the lit look is a highlight: no channel falls, and it stands apart from the
// colour by itself, also at the 8 bits a channel that the store keeps and the screen shows, or it glows.
TEST(LitColour, EveryColourOfAGridLightsUpAndStandsApartOrGlows) {
  float least = 100.0f;
  Colour worst;
  int glows = 0;
  for (int r = 0; r <= 255; r += 15) {
    for (int g = 0; g <= 255; g += 15) {
      for (int b = 0; b <= 255; b += 15) {
        const auto byte = [](int v) { return static_cast<float>(v) / 255.0f; };
        const Colour c = Quantised({byte(r), byte(g), byte(b), 1.0f});
        const Colour lit = Quantised(LitColour(c));
        EXPECT_TRUE(lit.r >= c.r && lit.g >= c.g && lit.b >= c.b) << ToHexRgb(c) << " -> " << ToHexRgb(lit);
        if (LitGlows(c)) {
          ++glows;
          continue;
        }
        const float ratio = ContrastRatio(c, lit);
        if (ratio < least) {
          least = ratio;
          worst = c;
        }
      }
    }
  }
  EXPECT_GE(least, 1.5f) << ToHexRgb(worst);
  EXPECT_GT(glows, 0);
}

TEST(LitColour, DarkColoursLightenByWhatTheContrastNeedsLightOnesGlow) {
  // Blue has room upwards: it goes towards white, by no more than the contrast needs, and needs no glow.
  const Colour blue{0, 0, 1, 1};
  const Colour litBlue = LitColour(blue);
  EXPECT_GT(RelativeLuminance(litBlue), RelativeLuminance(blue));
  EXPECT_EQ(litBlue.b, 1.0f);
  EXPECT_NEAR(ContrastRatio(blue, litBlue), kLitContrast, 0.01f);
  EXPECT_FALSE(LitGlows(blue));
  // Yellow, green and pale green cannot get far enough lighter: they go most of the way to white, lighter
  // still, and glow.
  for (const Colour& light : {Colour{1, 0.92156863f, 0.015686275f, 1}, Colour{0, 1, 0, 1},
                              Colour{186 / 255.0f, 1.0f, 201 / 255.0f, 1}}) {
    const Colour lit = LitColour(light);
    EXPECT_TRUE(LitGlows(light)) << ToHexRgb(light);
    EXPECT_GT(RelativeLuminance(lit), RelativeLuminance(light)) << ToHexRgb(light);
    EXPECT_NEAR(lit.b, light.b + kPaleLitStep * (1.0f - light.b), 1e-5f);
  }
  // White stays white, and glows.
  EXPECT_EQ(LitColour({1, 1, 1, 1}), (Colour{1, 1, 1, 1}));
  EXPECT_TRUE(LitGlows({1, 1, 1, 1}));
}

TEST(LitColour, KeepsAlphaButNeverBelowAQuarterAndCopesWithBadChannels) {
  EXPECT_EQ(LitColour({0.2f, 0.3f, 0.4f, 0.8f}).a, 0.8f);
  EXPECT_EQ(LitColour({0.2f, 0.3f, 0.4f, 0.0f}).a, 0.25f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [name, bad] :
       {std::pair{"NaN", Colour{nan, nan, nan, nan}}, std::pair{"out of range", Colour{-3, 7, 0.5f, 2}}}) {
    SCOPED_TRACE(name);
    const Colour lit = LitColour(bad);
    for (float v : {lit.r, lit.g, lit.b, lit.a}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

// A symbol stands out from every face it can be drawn on: each colour a player can pick and its lit look,
// also at the 8 bits a channel that the screen shows (which may round the ratio down a little).
TEST(MarkColour, ASymbolStandsOutFromEveryFaceOfAGridPlainOrLit) {
  float least = 100.0f, leastShown = 100.0f;
  Colour worst;
  for (int r = 0; r <= 255; r += 15) {
    for (int g = 0; g <= 255; g += 15) {
      for (int b = 0; b <= 255; b += 15) {
        const auto byte = [](int v) { return static_cast<float>(v) / 255.0f; };
        const Colour plain = Quantised({byte(r), byte(g), byte(b), 1.0f});
        for (const Colour& face : {plain, LitColour(plain)}) {
          const float ratio = ContrastRatio(face, MarkColour(face));
          leastShown = std::min(leastShown, ContrastRatio(Quantised(face), Quantised(MarkColour(face))));
          if (ratio < least) {
            least = ratio;
            worst = face;
          }
        }
      }
    }
  }
  EXPECT_GE(least, kMarkContrast) << ToHexRgb(worst);
  EXPECT_GE(leastShown, kMarkContrast - 0.1f);
  // Only as far as that needs, darker on a light face, lighter on a dark one.
  EXPECT_NEAR(ContrastRatio({1, 0.92f, 0.02f, 1}, MarkColour({1, 0.92f, 0.02f, 1})), kMarkContrast, 0.01f);
  EXPECT_LT(RelativeLuminance(MarkColour({1, 0.92f, 0.02f, 1})), RelativeLuminance({1, 0.92f, 0.02f, 1}));
  EXPECT_GT(RelativeLuminance(MarkColour({0, 0, 1, 1})), RelativeLuminance({0, 0, 1, 1}));  // blue: lighter
}

TEST(MarkColour, KeepsTheFacesAlphaAndCopesWithBadChannels) {
  EXPECT_EQ(MarkColour({0.2f, 0.3f, 0.4f, 0.8f}).a, 0.8f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [name, bad] :
       {std::pair{"NaN", Colour{nan, nan, nan, nan}}, std::pair{"out of range", Colour{-3, 7, 0.5f, 2}}}) {
    SCOPED_TRACE(name);
    const Colour mark = MarkColour(bad);
    for (float v : {mark.r, mark.g, mark.b, mark.a}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

}  // namespace
}  // namespace vorlune
