// Curves and the tone renderer.
//
// The renderer keeps no plan of half-cycles on the heap. A first walk over the plan finds how many
// half-cycles it holds and where the next-to-last one ends (the clip's length), keeping the first thousand or
// so half-cycles in a buffer on the stack; the sample loop then reads them from there or, for a longer plan,
// walks the plan again one half-cycle at a time. Both walks run the same code on the same inputs, so they see
// bit-identical half-cycles.
#include "sound/tone_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "sound/perlin.h"

namespace vorlune {

// --- Curve ---

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (!(t > keys_.front().time)) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;

  // The segment [k1, k2) with k1.time <= t < k2.time; it has a positive width.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float time, const CurveKey& k) { return time < k.time; });
  const CurveKey& k2 = *next;
  const CurveKey& k1 = *(next - 1);

  const float w = k2.time - k1.time;
  const float s = (t - k1.time) / w;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * k1.value + h10 * w * k1.outSlope + h01 * k2.value + h11 * w * k2.inSlope;
}

// --- The curves of one key tone ---

Curve VolumeCurve(float length_sec, bool decay) {
  if (decay) {
    return Curve({{0.0f, 1.0f, 0.0f, -1.0f}, {length_sec, 0.0f, -1.0f, 0.0f}});
  }
  return Curve({{0.0f, 1.0f, 0.0f, 0.0f}, {length_sec, 1.0f, 0.0f, 0.0f}});
}

Curve HalfCycleCurve(float halfCycle_sec, float length_sec) {
  return Curve({{0.0f, halfCycle_sec, 0.0f, 0.0f}, {length_sec, halfCycle_sec, 0.0f, 0.0f}});
}

// --- Rendering ---

WaveStyle ToWaveStyle(int waveStyle) {
  switch (waveStyle) {
    case 1:
      return WaveStyle::Square;
    case 2:
      return WaveStyle::Sawtooth;
    case 3:
      return WaveStyle::Noise;
    default:
      return WaveStyle::Sine;
  }
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Walks the plan of half-cycles of a tone, one half-cycle per Next().
class HalfCyclePlan {
 public:
  HalfCyclePlan(const Curve& volume, const Curve& halfCycle)
      : volume_(volume),
        halfCycle_(halfCycle),
        end_(volume.Empty() ? std::numeric_limits<float>::quiet_NaN() : volume.Keys().back().time) {}

  // Plans the next half-cycle; false when the plan is complete (and then the current half-cycle is
  // unchanged).
  bool Next() {
    float duration = halfCycle_.Evaluate(time_);
    if (!std::isfinite(duration)) return false;
    if (duration < kMinHalfCycle_sec) duration = kMinHalfCycle_sec;
    const float middle = time_ + duration / 2.0f;
    // Written so that a middle or an end that is not a number ends the plan too.
    if (!(middle < end_)) return false;
    if (count_ >= kHalfCycleCapacity) return false;
    const float height = volume_.Evaluate(middle);
    start_ = time_;
    time_ = time_ + duration;
    amplitude_ = count_ % 2 == 0 ? -height : height;
    ++count_;
    return true;
  }

  int Count() const { return count_; }
  float Start() const { return start_; }
  float End() const { return time_; }
  float Amplitude() const { return amplitude_; }

 private:
  const Curve& volume_;
  const Curve& halfCycle_;
  const float end_;
  float time_ = 0.0f;
  float start_ = 0.0f;
  float amplitude_ = 0.0f;
  int count_ = 0;
};

struct HalfCycle {
  float start, end, amplitude;
};

// Plans up to this long (the default tones plan 68 to 182 half-cycles; the shortest half-cycle over 0.15 s
// plans 1304) are kept from the first walk; 12 KiB of stack.
constexpr int kKeptHalfCycles = 1024;
using KeptPlan = std::array<HalfCycle, kKeptHalfCycles>;

// Hands the sample loop the planned half-cycles in order: from the kept plan when it is complete, otherwise
// from a second walk.
class HalfCycleSource {
 public:
  HalfCycleSource(const KeptPlan& kept, int planned, const Curve& volume, const Curve& halfCycle)
      : kept_(planned <= kKeptHalfCycles ? &kept : nullptr), walk_(volume, halfCycle) {}

  HalfCycle Next() {
    if (kept_ != nullptr) return (*kept_)[static_cast<std::size_t>(index_++)];
    walk_.Next();
    return {walk_.Start(), walk_.End(), walk_.Amplitude()};
  }

 private:
  const KeptPlan* kept_;
  HalfCyclePlan walk_;
  int index_ = 0;
};

// The sign of sin(pi * r) in float arithmetic: 1, -1, or 0. For 0 < pi * r < pi (as a float) the sine is
// positive (checked for every such float) without computing it; only other arguments call sin.
float SignOfSinPi(float r) {
  const float x = kPi * r;
  if (x > 0.0f && x < kPi) return 1.0f;
  if (x == 0.0f) return 0.0f;
  const float v = std::sin(x);
  return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Widths below this keep (s - start) / width clear of underflow for every offset a sample can have (at least
// 2^-37 s: sample times are multiples of 1 / rate, and half-cycles after the first start at 0.000115 s or
// later).
constexpr float kComparableWidth_sec = 1e18f;

// One sample of half-cycle [start, start + width] with its amplitude, at time s.
template <WaveStyle kWave>
float LobeSample(float s, float start, float width, float amplitude) {
  if constexpr (kWave == WaveStyle::Square) {
    // The sign of sin(pi * r) with r = (s - start) / width follows from the offset alone: an offset below the
    // width gives r < 1 and so 0 < pi * r < pi; an offset equal to it gives r = 1 and sin(pi) just below zero
    // in float. Any other case is computed in full.
    const float offset = s - start;
    if (width < kComparableWidth_sec) {
      if (offset > 0.0f && offset < width) return amplitude;
      if (offset == width) return -amplitude;
    }
    return amplitude * SignOfSinPi(offset / width);
  } else {
    const float r = (s - start) / width;
    if constexpr (kWave == WaveStyle::Sawtooth) {
      const float triangle = r < 0.5f ? 2.0f * r : 2.0f * (1.0f - r);
      return amplitude * (triangle * (SignOfSinPi(r) > 0.0f ? 1.0f : -1.0f));
    } else if constexpr (kWave == WaveStyle::Noise) {
      const float g = (1.0f - kNoiseWeight) + kNoiseWeight * Perlin(0.0f, kNoiseScale_per_sec * s);
      return amplitude * (std::sin(kPi * r) * g);
    } else {
      return amplitude * std::sin(kPi * r);
    }
  }
}

// Fills samples [first, last) of one half-cycle, which hold their sample times on entry. Inside a half-cycle
// that the clip leaves again, every sample after its first lies in (start, end], so its offset is above 0 and
// at most the width; then r < 1 exactly when the offset is below the width (see LobeSample), and the square
// and sawtooth waves need no sine and no branch.
template <WaveStyle kWave>
void FillLobe(float* samples, int first, int last, const HalfCycle& c, float width, bool inside) {
  if constexpr (kWave == WaveStyle::Square || kWave == WaveStyle::Sawtooth) {
    if (inside && width < kComparableWidth_sec) {
      const float start = c.start;
      const float amplitude = c.amplitude;
      for (int i = first; i < last; ++i) {
        const float offset = samples[i] - start;
        if constexpr (kWave == WaveStyle::Square) {
          samples[i] = offset < width ? amplitude : -amplitude;
        } else {
          const float r = offset / width;
          const float triangle = r < 0.5f ? 2.0f * r : 2.0f * (1.0f - r);
          samples[i] = amplitude * (triangle * (offset < width ? 1.0f : -1.0f));
        }
      }
      return;
    }
  }
  for (int i = first; i < last; ++i)
    samples[i] = LobeSample<kWave>(samples[i], c.start, width, c.amplitude);
}

template <WaveStyle kWave>
void RenderSamples(HalfCycleSource& plan, int planned, int sampleRate, float* samples, int count) {
  // Sample times first, in a loop of independent divisions that the compiler can pack.
  const float rate = static_cast<float>(sampleRate);
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(i) / rate;
  }

  // Sample i moves on to the next half-cycle when its time is past the current one's end, at most one
  // half-cycle per sample, never past the last planned one. Sample times only grow, so each half-cycle holds
  // a run of samples: the one that moved to it, and every following one up to the end time.
  int first = 0;
  for (int current = 0; first < count; ++current) {
    const HalfCycle c = plan.Next();
    const float width = c.end - c.start;
    samples[first] = LobeSample<kWave>(samples[first], c.start, width, c.amplitude);
    const int from = first + 1;
    int last = count;
    if (current + 1 < planned) {
      // The first sample past the end, searched from where the end falls.
      const float guess = c.end * rate;
      last = guess < static_cast<float>(from)
                 ? from
                 : (guess < static_cast<float>(count) ? static_cast<int>(guess) : count);
      while (last > from && samples[last - 1] > c.end)
        --last;
      while (last < count && !(samples[last] > c.end))
        ++last;
    }
    FillLobe<kWave>(samples, from, last, c, width, current + 1 < planned);
    first = last;
  }
}

}  // namespace

std::vector<float> RenderTone(const Curve& volume, const Curve& halfCycle, int waveStyle, int sampleRate) {
  if (sampleRate < 1) return {};

  // First walk: the number of half-cycles and the end of the next-to-last one.
  HalfCyclePlan walk(volume, halfCycle);
  KeptPlan kept;
  float nextToLastEnd = 0.0f;
  float lastEnd = 0.0f;
  while (walk.Next()) {
    if (walk.Count() <= kKeptHalfCycles) {
      kept[static_cast<std::size_t>(walk.Count() - 1)] = {walk.Start(), walk.End(), walk.Amplitude()};
    }
    nextToLastEnd = lastEnd;
    lastEnd = walk.End();
  }
  const int planned = walk.Count();
  if (planned < 2) return {};

  const float length = nextToLastEnd * static_cast<float>(sampleRate);
  // Also refuses a length that is not a number or does not fit an int.
  if (!(length >= 1.0f && length < 2147483648.0f)) return {};
  const int count = static_cast<int>(length);
  std::vector<float> samples(static_cast<std::size_t>(count));

  HalfCycleSource plan(kept, planned, volume, halfCycle);
  switch (ToWaveStyle(waveStyle)) {
    case WaveStyle::Square:
      RenderSamples<WaveStyle::Square>(plan, planned, sampleRate, samples.data(), count);
      break;
    case WaveStyle::Sawtooth:
      RenderSamples<WaveStyle::Sawtooth>(plan, planned, sampleRate, samples.data(), count);
      break;
    case WaveStyle::Noise:
      RenderSamples<WaveStyle::Noise>(plan, planned, sampleRate, samples.data(), count);
      break;
    case WaveStyle::Sine:
      RenderSamples<WaveStyle::Sine>(plan, planned, sampleRate, samples.data(), count);
      break;
  }
  return samples;
}

}  // namespace vorlune
