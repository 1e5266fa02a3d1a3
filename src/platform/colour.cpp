#include "platform/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlune {

namespace {
int ToByteEven(float v) {
  if (std::isnan(v)) return 0;
  const float scaled = std::nearbyint(v * 255.0f);  // the default rounding mode: nearest, ties to even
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

}  // namespace vorlune
