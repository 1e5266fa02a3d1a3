#include "platform/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlune {

namespace {
int ToByte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::string ToHexRgba(const Colour& c) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
  return buf;
}

}  // namespace vorlune
