// Gradient noise on a 256 x 256 lattice that repeats. Each lattice point picks one of eight unit gradients
// through a permutation table; a point between lattice points blends the four corners' gradient ramps with a
// quintic fade. Only float additions, multiplications and floor are used, so the values are the same on every
// platform.
#include "sound/perlin.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace vorlune {

namespace {

constexpr int kLatticeSize = 256;

// A permutation of 0..255 from a Fisher-Yates shuffle driven by a 32-bit xorshift generator.
constexpr std::array<std::uint8_t, kLatticeSize> BuildPermutation(std::uint32_t seed) {
  std::array<std::uint8_t, kLatticeSize> table{};
  for (int i = 0; i < kLatticeSize; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::uint32_t state = seed;
  for (int i = kLatticeSize - 1; i > 0; --i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const auto j = static_cast<std::size_t>(state % static_cast<std::uint32_t>(i + 1));
    const std::uint8_t swapped = table[static_cast<std::size_t>(i)];
    table[static_cast<std::size_t>(i)] = table[j];
    table[j] = swapped;
  }
  return table;
}

constexpr std::array<std::uint8_t, kLatticeSize> kPermutation = BuildPermutation(0x566f726cu);

struct Gradient {
  float x, y;
};

constexpr float kDiagonal = 0.70710678f;
constexpr std::array<Gradient, 8> kGradients{{{1.0f, 0.0f},
                                              {-1.0f, 0.0f},
                                              {0.0f, 1.0f},
                                              {0.0f, -1.0f},
                                              {kDiagonal, kDiagonal},
                                              {-kDiagonal, kDiagonal},
                                              {kDiagonal, -kDiagonal},
                                              {-kDiagonal, -kDiagonal}}};

// With unit gradients the raw noise stays within +-sqrt(2)/2; this maps it onto 0..1.
constexpr float kRawToUnit = 0.70710678f;

// floor(v) for a finite v, without a library call for the values the noise meets.
float Floor(float v) {
  if (!(v > -8388608.0f && v < 8388608.0f)) return std::floor(v);  // beyond 2^23 every float is whole
  const float truncated = static_cast<float>(static_cast<int>(v));
  return truncated > v ? truncated - 1.0f : truncated;
}

// The lattice cell (0..255) of a whole-number coordinate, for any finite size of coordinate.
int Cell(float whole) {
  if (whole > -2147483648.0f && whole < 2147483648.0f) {
    return static_cast<int>(static_cast<long long>(whole) & (kLatticeSize - 1));
  }
  const float wrapped = whole - static_cast<float>(kLatticeSize) * std::floor(whole / kLatticeSize);
  const int cell = static_cast<int>(wrapped);
  return cell >= kLatticeSize ? 0 : cell;
}

float Ramp(int cellX, int cellY, float dx, float dy) {
  const std::uint8_t row = kPermutation[static_cast<std::size_t>(cellX & (kLatticeSize - 1))];
  const std::uint8_t hash = kPermutation[static_cast<std::size_t>((row + cellY) & (kLatticeSize - 1))];
  const Gradient& g = kGradients[hash & 7u];
  return g.x * dx + g.y * dy;
}

float Fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t) {
  return a + t * (b - a);
}

}  // namespace

float Perlin(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float wholeX = Floor(x);
  const float wholeY = Floor(y);
  const float dx = x - wholeX;
  const float dy = y - wholeY;
  const int cx = Cell(wholeX);
  const int cy = Cell(wholeY);

  const float u = Fade(dx);
  const float v = Fade(dy);
  const float bottom = Lerp(Ramp(cx, cy, dx, dy), Ramp(cx + 1, cy, dx - 1.0f, dy), u);
  const float top = Lerp(Ramp(cx, cy + 1, dx, dy - 1.0f), Ramp(cx + 1, cy + 1, dx - 1.0f, dy - 1.0f), u);
  const float value = 0.5f + kRawToUnit * Lerp(bottom, top, v);
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

}  // namespace vorlune
