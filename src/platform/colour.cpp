/*
 * Converts colours to and from hexadecimal text, measures luminance and contrast, and derives the
 * colour of a symbol or a lit look from a face's colour. Text output and quantising share one byte
 * rounding, so they agree. The derived colours start from a bounded copy of the input and search a
 * straight mix towards black or white for the smallest step with enough contrast.
 */
#include "platform/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlune {

namespace {
int ToByteEven(float v) {
  // Clamp would pass NaN on, and converting NaN to int is undefined behaviour.
  if (std::isnan(v)) return 0;
  const float scaled = std::nearbyint(v * 255.0f);  // the default rounding mode: nearest, ties to even
  // Clamped while still a float, since a huge or infinite value does not fit an int. An input of
  // 0.5 scales to 127.5 and ends as 128.
  return static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string ToHexRgba(const Colour& c) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", ToByteEven(c.r), ToByteEven(c.g), ToByteEven(c.b),
                ToByteEven(c.a));
  return buf;
}

std::string ToHexRgb(const Colour& c) {
  char buf[7];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", ToByteEven(c.r), ToByteEven(c.g), ToByteEven(c.b));
  return buf;
}

bool ParseHtmlColour(std::string_view text, Colour& out) {
  if (text.empty() || text.front() != '#') return false;
  text.remove_prefix(1);
  const std::size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  int digits[8];
  for (std::size_t i = 0; i < n; ++i) {
    digits[i] = HexDigit(text[i]);
    if (digits[i] < 0) return false;
  }
  const bool shortForm = n <= 4;
  const std::size_t channels = shortForm ? n : n / 2;
  float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (std::size_t ch = 0; ch < channels; ++ch) {
    // Repeating a digit d means 16 * d + d, hence 17: "8" becomes 136, the same byte as "88".
    const int byte = shortForm ? digits[ch] * 17 : digits[2 * ch] * 16 + digits[2 * ch + 1];
    value[ch] = static_cast<float>(byte) / 255.0f;
  }
  out = Colour{value[0], value[1], value[2], value[3]};
  return true;
}

Colour Quantised(const Colour& c) {
  const auto q = [](float v) { return static_cast<float>(ToByteEven(v)) / 255.0f; };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

float RelativeLuminance(const Colour& c) {
  const auto linear = [](float v) {
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float ContrastRatio(const Colour& a, const Colour& b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

namespace {
constexpr float kLeastAlpha = 0.25f;

float Unit(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// The colour with its channels in 0..1 and its alpha in kLeastAlpha..1 (NaN: 0, an alpha of NaN: 1).
Colour Bounded(const Colour& c) {
  return {Unit(c.r), Unit(c.g), Unit(c.b), std::isnan(c.a) ? 1.0f : std::clamp(c.a, kLeastAlpha, 1.0f)};
}

Colour Mix(const Colour& from, const Colour& to, float t, float alpha) {
  return Colour{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                alpha};
}

// The least t in 0..1 at which ContrastRatio(base, path(t)) reaches `ratio`, by bisection; 1 when it is
// never reached. The contrast must grow along the path.
template <typename Path>
float LeastStepTo(const Colour& base, float ratio, const Path& path) {
  float low = 0.0f, high = 1.0f;
  // Each pass halves the interval, so 24 leave it about 6e-8 wide.
  for (int i = 0; i < 24; ++i) {
    const float mid = 0.5f * (low + high);
    (ContrastRatio(base, path(mid)) >= ratio ? high : low) = mid;
  }
  // The upper end has passed the contrast test or is still the initial 1; the lower end may fall
  // just short.
  return high;
}
}  // namespace

Colour MarkColour(const Colour& c) {
  const Colour base = Bounded(c);
  const Colour black{0.0f, 0.0f, 0.0f, 1.0f}, white{1.0f, 1.0f, 1.0f, 1.0f};
  const Colour& end = ContrastRatio(base, white) >= ContrastRatio(base, black) ? white : black;
  const auto path = [&](float t) { return Mix(base, end, t, base.a); };
  // A white face moves towards black until its luminance is about 0.183, because 1.05 / 4.5 - 0.05
  // is 0.183.
  return path(LeastStepTo(base, kMarkContrast, path));
}

bool LitGlows(const Colour& c) {
  // True above a luminance of about 0.606, where 1.05 / (luminance + 0.05) drops below 1.6; pure
  // green, at 0.715, glows.
  return ContrastRatio(Bounded(c), Colour{1.0f, 1.0f, 1.0f, 1.0f}) < kLitContrast;
}

Colour LitColour(const Colour& c) {
  const Colour base = Bounded(c);
  const Colour white{1.0f, 1.0f, 1.0f, 1.0f};
  // Towards white every channel rises, so the contrast with the colour grows along the way.
  const auto path = [&base, &white](float t) { return Mix(base, white, t, base.a); };
  // For a pale colour the search would end at 1, plain white, so a fixed step keeps some of its
  // hue.
  return path(LitGlows(base) ? kPaleLitStep : LeastStepTo(base, kLitContrast, path));
}

}  // namespace vorlune
