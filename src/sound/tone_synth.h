// Key-tone synthesis: curves of keyed values, the two curves that the game builds for a key tone, and the
// renderer that turns a volume curve and a half-cycle curve into a mono clip of alternating lobes.
//
//   CurveKey, Curve        keyed values with cubic Hermite segments
//   VolumeCurve, ...       the curves of one key tone
//   RenderTone             the clip of a tone
#pragma once

#include <vector>

namespace vorlune {

// One key of a curve: a time in seconds, a value, and the slopes into and out of the key in value units per
// second.
struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inSlope = 0.0f;
  float outSlope = 0.0f;
};

// Keys ordered by time. Between neighbouring keys the curve follows the cubic Hermite segment of their values
// and slopes; before the first key and after the last it holds that key's value. A curve without keys is 0
// everywhere.
class Curve {
 public:
  Curve() = default;
  // The keys are put in order of time; keys with equal times keep their given order.
  explicit Curve(std::vector<CurveKey> keys);

  const std::vector<CurveKey>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

  // The curve's value at time t (seconds), in 32-bit float arithmetic. A t that is not a number gives the
  // first key's value.
  float Evaluate(float t) const;

 private:
  std::vector<CurveKey> keys_;
};

// --- The curves of one key tone ---

// Full volume throughout a tone of length_sec, or (decay) a fall from 1 to 0 over it.
Curve VolumeCurve(float length_sec, bool decay);

// The constant half-cycle duration halfCycle_sec over a tone of length_sec.
Curve HalfCycleCurve(float halfCycle_sec, float length_sec);

// --- Rendering ---

enum class WaveStyle : int { Sine = 0, Square = 1, Sawtooth = 2, Noise = 3 };

// The wave of a stored wave-style number: 0 to 3 as listed above, any other number sine.
WaveStyle ToWaveStyle(int waveStyle);

// Shortest half-cycle the renderer makes (4347.8 Hz).
inline constexpr float kMinHalfCycle_sec = 0.000115f;
// Most half-cycles one tone is planned with.
inline constexpr int kHalfCycleCapacity = 25000;
// Rate at which the noise style walks along its noise, per second of the tone.
inline constexpr float kNoiseScale_per_sec = 1000.0f;
// Share of the noise in the noise style's lobe heights (1: the noise alone).
inline constexpr float kNoiseWeight = 1.0f;

// Renders a tone into single-channel samples at sampleRate per second. The tone is planned in half-cycles
// while the middle of the next lies before the volume curve's last key; each lasts halfCycle(start), at least
// kMinHalfCycle_sec, and at most kHalfCycleCapacity are planned; a half-cycle duration that is not a finite
// number ends the plan there. Half-cycles alternate negative and positive (the first negative), each lobe
// shaped by the wave and scaled by the volume at its middle. The clip uses all planned half-cycles but the
// last and ends with the next-to-last; a plan of fewer than two half-cycles (a half-cycle as long as two
// thirds of the tone or longer, a duration that is not a finite number, a volume curve without keys) and a
// sample rate below 1 give an empty clip.
std::vector<float> RenderTone(const Curve& volume, const Curve& halfCycle, int waveStyle, int sampleRate);

}  // namespace vorlune
