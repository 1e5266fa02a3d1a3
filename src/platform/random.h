// The engine's one random generator: a small, fully specified generator (splitmix64), so a seed gives the
// same numbers on every platform and standard library.
#pragma once

#include <cstdint>

namespace vorlune {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x5eed) : state_(seed) {}

  void Seed(std::uint64_t seed) { state_ = seed; }

  // A random integer in [min, max); min when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
  }

 private:
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

}  // namespace vorlune
