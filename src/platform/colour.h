// An RGBA colour of four floats in 0..1, as images and labels carry it.
#pragma once

#include <string>

namespace vorlune {

struct Colour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  friend bool operator==(const Colour&, const Colour&) = default;

  Colour WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Eight hexadecimal digits RRGGBBAA, uppercase, each channel rounded to a byte (for logs and traces).
std::string ToHexRgba(const Colour& c);

}  // namespace vorlune
