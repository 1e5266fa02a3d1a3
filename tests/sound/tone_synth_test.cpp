// Tests of the curves and the key-tone renderer.
#include "sound/tone_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sound/perlin.h"

namespace vorlune {
namespace {

constexpr int kRate = 44100;
// Seconds covered by both curves, not the clip's length: planning stops here, and the last planned
// half-cycle is not heard, so key 2 gives 6500 samples, about 0.1474 s.
constexpr float kLength = 0.15f;
constexpr float kDefaultHalfCycles[4] = {0.00138591f, 0.00082407f, 0.0022f, 0.00164814f};

// Both curves get the same length. Decay changes only the heights, never the number of samples,
// because timing depends on the half-cycle curve and the time of the last volume key.
std::vector<float> KeyTone(float halfCycle, int wave, bool decay, float length = kLength) {
  return RenderTone(VolumeCurve(length, decay), HalfCycleCurve(halfCycle, length), wave, kRate);
}

// The renderer written the plain way: the whole plan of half-cycles in a list, then the samples, with every
// sine computed. The renderer under test must produce exactly the same samples.
struct HalfCycle {
  // The end is in seconds from the start of the tone; the start is not stored, being the previous
  // entry's end, or 0 for the first. The amplitude carries the lobe's sign.
  float end, amplitude;
};
// Walks from one half-cycle to the next, reading the width at each start and the height at each
// middle. A half-cycle is planned only if its middle lies before the last volume key: at 0.0022 s
// over 0.15 s, k + 0.5 must stay below 68.18, so k runs from 0 to 67 and 68 are planned. The
// volume needs at least one key, since its last one is read unconditionally.
std::vector<HalfCycle> ReferencePlan(const Curve& volume, const Curve& halfCycle) {
  std::vector<HalfCycle> plan;
  const float last = volume.Keys().back().time;
  float t = 0.0f;
  for (int k = 0;; ++k) {
    float d = halfCycle.Evaluate(t);
    // Must come before the clamp below: minus infinity would otherwise be raised to the shortest
    // half-cycle and sound, and NaN would pass the clamp's comparison untouched.
    if (!std::isfinite(d)) break;
    if (d < 0.000115f) d = 0.000115f;
    const float h = volume.Evaluate(t + d / 2.0f);
    if (t + d / 2.0f >= last) break;
    if (plan.size() == 25000) break;
    // The ends are a running float sum. Computing them as a product of k and d would round
    // differently and could break the exact comparison with the renderer.
    t = t + d;
    plan.push_back({t, k % 2 == 0 ? -h : h});
  }
  return plan;
}

// How many half-cycles the plan holds: the renderer's own plan is shown equal to it by the samples it renders
// (MatchesThePlainRenderingExactly), the clip ending with the next-to-last half-cycle.
std::size_t PlannedHalfCycles(const Curve& volume, const Curve& halfCycle) {
  return ReferencePlan(volume, halfCycle).size();
}

std::vector<float> ReferenceTone(const Curve& volume, const Curve& halfCycle, int wave, int rate) {
  const std::vector<HalfCycle> plan = ReferencePlan(volume, halfCycle);
  // With fewer than two entries there is no next-to-last one, and the unsigned size() - 2 below
  // would wrap round.
  if (plan.size() < 2) return {};
  const auto n = static_cast<int>(plan[plan.size() - 2].end * static_cast<float>(rate));
  std::vector<float> out;
  std::size_t c = 0;
  // As a float this lies slightly above pi, so at r = 1 the sine is about -8.7e-8, not 0. The
  // square wave turns that into a full -1.
  const float pi = 3.14159265358979f;
  for (int i = 0; i < n; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(rate);
    // Moves on by at most one half-cycle per sample, and only once its end is passed. At 8000 Hz a
    // sample step of 0.000125 s outruns the 0.000115 s half-cycles, so r grows past 1: sample 12
    // is at 0.0015 s in a half-cycle that starts at 0.00138 s, giving r = 1.04.
    if (s > plan.at(c).end) ++c;
    const float start = c == 0 ? 0.0f : plan.at(c - 1).end;
    const float r = (s - start) / (plan.at(c).end - start);
    const float sine = std::sin(pi * r);
    float base = sine;
    if (wave == 1) base = sine > 0.0f ? 1.0f : (sine < 0.0f ? -1.0f : 0.0f);
    if (wave == 2) base = (r < 0.5f ? 2.0f * r : 2.0f * (1.0f - r)) * (sine > 0.0f ? 1.0f : -1.0f);
    // The first term is 0 and the factor 1, so the sine is scaled by the noise alone. The noise
    // stays within 0 to 1, so it can shrink a lobe but not flip it. Its coordinate advances by one
    // lattice cell per millisecond.
    if (wave == 3) base = sine * ((1.0f - 1.0f) + 1.0f * Perlin(0.0f, 1000.0f * s));
    out.push_back(plan.at(c).amplitude * base);
  }
  return out;
}

// Runs of equal sign in the samples (a zero joins the run it sits in): each run is one lobe.
struct Lobe {
  int first, count;
  float sign;
};
std::vector<Lobe> Lobes(const std::vector<float>& samples) {
  std::vector<Lobe> lobes;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    const float v = samples[static_cast<std::size_t>(i)];
    // Skipped zeros are counted only when a later sample of the same sign extends the run over
    // them. Zeros before the first lobe or at the end of a run are left out, so the first lobe of
    // a tone starts at sample 1.
    if (v == 0.0f) continue;
    const float sign = v > 0.0f ? 1.0f : -1.0f;
    if (lobes.empty() || lobes.back().sign != sign) lobes.push_back({i, 0, sign});
    lobes.back().count = i - lobes.back().first + 1;
  }
  return lobes;
}

// --- Curves ---

TEST(Curve, FollowsHermiteSegmentsAndHoldsEndValuesOutside) {
  // Keys given out of order; segments with different slopes on each side.
  const Curve curve({{2.0f, 5.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 2.0f}, {1.0f, 3.0f, -1.0f, 4.0f}});
  ASSERT_EQ(curve.Keys().size(), 3u);
  EXPECT_EQ(curve.Keys()[0].time, 0.0f);
  EXPECT_EQ(curve.Keys()[2].time, 2.0f);

  // The expected value at fraction s of a segment of width w, from value a with leaving slope p to
  // value b with arriving slope q. Slopes are per unit of time, hence the factor w. Halfway
  // through the first segment: 0.5 * 1 + 0.125 * 2 + 0.5 * 3 + 0.125 * 1 = 2.375.
  auto hermite = [](float s, float w, float a, float p, float b, float q) {
    return (2 * s * s * s - 3 * s * s + 1) * a + (s * s * s - 2 * s * s + s) * w * p +
           (-2 * s * s * s + 3 * s * s) * b + (s * s * s - s * s) * w * q;
  };
  struct Case {
    float t, expected;
  };
  const Case cases[] = {
      {-1.0f, 1.0f},  // before the first key
      {0.0f, 1.0f},
      {0.25f, hermite(0.25f, 1.0f, 1.0f, 2.0f, 3.0f, -1.0f)},
      {0.5f, hermite(0.5f, 1.0f, 1.0f, 2.0f, 3.0f, -1.0f)},
      {1.0f, 3.0f},
      {1.75f, hermite(0.75f, 1.0f, 3.0f, 4.0f, 5.0f, 1.0f)},
      {2.0f, 5.0f},
      {9.0f, 5.0f},  // after the last key
  };
  for (const Case& c : cases)
    EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
}

TEST(Curve, WithoutKeysOrAtNaNStaysSafe) {
  EXPECT_EQ(Curve().Evaluate(0.5f), 0.0f);
  // The later key is given first, so NaN giving 2 shows that the fallback is the earliest key in
  // time, not the first one passed in.
  const Curve curve({{1.0f, 7.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}});
  EXPECT_EQ(curve.Keys().front().value, 2.0f);
  EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.0f);
  EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::infinity()), 7.0f);
}

TEST(KeyToneCurves, DecayFallsFromOneToZeroAndHalfCycleIsConstant) {
  const Curve decay = VolumeCurve(kLength, true);
  for (float t : {0.0f, 0.02f, 0.075f, 0.1f, 0.15f}) {
    const float s = t / kLength;
    // This is the Hermite segment from 1 to 0 with a slope of -1 per second at both ends, which
    // times the width of 0.15 s gives the -0.15 term. At s = 1 the terms cancel: 1 - 0.15 - 2.55 +
    // 1.7 = 0.
    EXPECT_NEAR(decay.Evaluate(t), 1.0f - 0.15f * s - 2.55f * s * s + 1.7f * s * s * s, 1e-6f) << "t = " << t;
  }
  EXPECT_NEAR(decay.Evaluate(0.075f), 0.5f, 1e-6f);

  const Curve flat = VolumeCurve(kLength, false);
  const Curve halfCycle = HalfCycleCurve(0.0022f, kLength);
  for (float t : {0.0f, 0.05f, 0.1499f, 0.15f}) {
    EXPECT_NEAR(flat.Evaluate(t), 1.0f, 1e-6f);
    EXPECT_NEAR(halfCycle.Evaluate(t), 0.0022f, 1e-9f);
  }
}

// --- Rendering ---

TEST(RenderTone, DefaultKeysHaveTheirPlannedCountsAndLengths) {
  const std::size_t planned[4] = {108, 182, 68, 91};
  // The clip ends with the next-to-last half-cycle, rounded down to whole samples: for key 0, 107
  // * 0.00138591 s * 44100 = 6539.7, so 6539.
  const std::size_t samples[4] = {6539, 6577, 6500, 6541};
  for (int key = 0; key < 4; ++key) {
    const Curve halfCycle = HalfCycleCurve(kDefaultHalfCycles[key], kLength);
    EXPECT_EQ(PlannedHalfCycles(VolumeCurve(kLength, false), halfCycle), planned[key]) << "key " << key;
    for (int wave = 0; wave < 4; ++wave) {
      EXPECT_EQ(KeyTone(kDefaultHalfCycles[key], wave, false).size(), samples[key]) << "key " << key;
      EXPECT_EQ(KeyTone(kDefaultHalfCycles[key], wave, true).size(), samples[key]) << "key " << key;
    }
  }
}

TEST(RenderTone, MatchesThePlainRenderingExactly) {
  struct Case {
    std::string name;
    Curve volume, halfCycle;
    int rate;
  };
  std::vector<Case> cases;
  for (int key = 0; key < 4; ++key) {
    for (bool decay : {false, true}) {
      cases.push_back({"key " + std::to_string(key) + (decay ? " decay" : ""), VolumeCurve(kLength, decay),
                       HalfCycleCurve(kDefaultHalfCycles[key], kLength), kRate});
    }
  }
  // A falling pitch, a volume with a swell, other sample rates (at 8000 a shortest half-cycle is narrower
  // than a sample, so the samples lag behind the plan), and a plan that reaches its capacity.
  cases.push_back({"glide",
                   Curve({{0.0f, 1.0f, 0.0f, 0.0f}, {0.2f, 0.3f, 0.0f, 0.0f}, {0.3f, 1.0f, 0.0f, 0.0f}}),
                   Curve({{0.0f, 0.0008f, 0.0f, 0.0f}, {0.3f, 0.003f, 0.01f, 0.0f}}), kRate});
  cases.push_back({"22050 Hz", VolumeCurve(kLength, true), HalfCycleCurve(0.0022f, kLength), 22050});
  cases.push_back({"8000 Hz, shortest", VolumeCurve(kLength, false), HalfCycleCurve(0.0f, kLength), 8000});
  // Ten seconds would take about 87000 half-cycles of this width, so the plan stops at its limit
  // after roughly 2.9 s.
  cases.push_back({"capacity", VolumeCurve(10.0f, true), HalfCycleCurve(0.000115f, 10.0f), kRate});

  for (const Case& c : cases) {
    for (int wave = 0; wave < 4; ++wave) {
      const std::vector<float> expected = ReferenceTone(c.volume, c.halfCycle, wave, c.rate);
      const std::vector<float> actual = RenderTone(c.volume, c.halfCycle, wave, c.rate);
      // Two empty results would compare equal and prove nothing, so each case has to produce
      // sound.
      ASSERT_FALSE(expected.empty()) << c.name;
      ASSERT_EQ(actual.size(), expected.size()) << c.name << ", wave " << wave;
      std::size_t mismatches = 0;
      // Exact comparison on purpose, with no tolerance: any difference in rounding counts.
      // Mismatches are summed so that a broken case reports one number rather than thousands of
      // failures.
      for (std::size_t i = 0; i < actual.size(); ++i)
        mismatches += actual[i] != expected[i] ? 1 : 0;
      EXPECT_EQ(mismatches, 0u) << c.name << ", wave " << wave;
    }
  }
  // Ties the literal limit in ReferencePlan to the renderer's constant; changing one without the
  // other fails here.
  EXPECT_EQ(PlannedHalfCycles(VolumeCurve(10.0f, true), HalfCycleCurve(0.000115f, 10.0f)),
            static_cast<std::size_t>(kHalfCycleCapacity));
}

TEST(RenderTone, SquareWithoutDecayHasFullAlternatingLobesStartingNegative) {
  const std::vector<float> tone = KeyTone(0.0022f, 1, false);
  ASSERT_EQ(tone.size(), 6500u);
  EXPECT_EQ(tone[0], 0.0f);  // sin(0)
  for (std::size_t i = 1; i < tone.size(); ++i)
    ASSERT_EQ(std::fabs(tone[i]), 1.0f) << "sample " << i;

  const std::vector<Lobe> lobes = Lobes(tone);
  // One fewer than the 68 planned, as the last planned half-cycle is not rendered.
  ASSERT_EQ(lobes.size(), 67u);
  EXPECT_EQ(lobes.front().sign, -1.0f);
  // 0.0022 s is 97.02 samples; the last lobe is cut short by the end of the clip.
  for (std::size_t k = 0; k + 1 < lobes.size(); ++k) {
    EXPECT_NEAR(lobes[k].count, 97, 1) << "lobe " << k;
    EXPECT_EQ(lobes[k].sign, k % 2 == 0 ? -1.0f : 1.0f);
  }
}

TEST(RenderTone, DecayLobeHeightsFollowTheVolumeAtEachLobeMiddle) {
  const float d = 0.0022f;
  const Curve volume = VolumeCurve(kLength, true);
  const std::vector<float> tone = KeyTone(d, 1, true);
  const std::vector<Lobe> lobes = Lobes(tone);
  ASSERT_EQ(lobes.size(), 67u);
  // Above any possible height, so the first lobe passes the falling check.
  float previous = 2.0f;
  for (std::size_t k = 0; k < lobes.size(); ++k) {
    // A sample that falls exactly on a half-cycle's end still belongs to it (r = 1, whose float sine is just
    // below zero), so it opens the next run of signs with the previous height: the flat part starts one
    // sample later.
    const float height = std::fabs(tone[static_cast<std::size_t>(lobes[k].first + 1)]);
    for (int i = lobes[k].first + 1; i < lobes[k].first + lobes[k].count; ++i) {
      ASSERT_EQ(std::fabs(tone[static_cast<std::size_t>(i)]), height) << "lobe " << k << " is not flat";
    }
    EXPECT_NEAR(height, volume.Evaluate((static_cast<float>(k) + 0.5f) * d), 1e-5f) << "lobe " << k;
    EXPECT_LT(height, previous);
    previous = height;
  }
  // The lobe around 0.075 s (lobe 34 spans 0.0748..0.0770) sits near half volume; the last ones near silence.
  EXPECT_NEAR(std::fabs(tone[static_cast<std::size_t>(0.075f * kRate)]), 0.5f, 0.02f);
  // The last audible lobe has its middle at 66.5 * 0.0022 = 0.1463 s, where the decay curve is
  // down to about 0.005.
  EXPECT_LT(previous, 0.01f);
}

TEST(RenderTone, SineLobesAreHalfSinesOfTheHalfCycle) {
  const float d = 0.00138591f;
  const std::vector<float> tone = KeyTone(d, 0, false);
  ASSERT_EQ(tone.size(), 6539u);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double k = std::floor(s / d);
    const double sign = static_cast<long>(k) % 2 == 0 ? -1.0 : 1.0;
    // A whole period of 2d is one negative and one positive half sine: -sin(pi s / d).
    ASSERT_NEAR(tone[i], sign * std::sin(M_PI * (s - k * d) / d), 2e-3) << "sample " << i;
    // The same value without splitting into lobes: shifting a sine by k half periods flips its
    // sign k times, which cancels the alternating sign above. It also shows that the phase does
    // not drift over the whole tone.
    ASSERT_NEAR(tone[i], -std::sin(M_PI * s / d), 2e-3) << "sample " << i;
  }
}

TEST(RenderTone, NoiseKeepsLobeWidthsAndSignsAndScalesByTheNoise) {
  const float d = 0.00164814f;
  const std::vector<float> sine = KeyTone(d, 0, true);
  const std::vector<float> noise = KeyTone(d, 3, true);
  ASSERT_EQ(noise.size(), sine.size());
  float lowest = 1.0f;
  float highest = 0.0f;
  for (std::size_t i = 0; i < noise.size(); ++i) {
    const float g = Perlin(0.0f, 1000.0f * (static_cast<float>(i) / kRate));
    // Equal only to within a few float steps, because the renderer may multiply height, sine and
    // noise in another order than this product does.
    ASSERT_FLOAT_EQ(noise[i], sine[i] * g) << "sample " << i;
    EXPECT_FALSE(noise[i] * sine[i] < 0.0f) << "sample " << i;
    lowest = std::min(lowest, g);
    highest = std::max(highest, g);
  }
  EXPECT_GT(highest - lowest, 0.2f);  // the noise really modulates the heights
  const std::vector<Lobe> noiseLobes = Lobes(noise);
  const std::vector<Lobe> sineLobes = Lobes(sine);
  ASSERT_EQ(noiseLobes.size(), sineLobes.size());
}

TEST(RenderTone, SawtoothLobesAreSignedTriangles) {
  const float d = 0.0022f;
  const std::vector<float> tone = KeyTone(d, 2, false);
  const double samplesPerLobe = d * kRate;
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const double lobe = std::floor(static_cast<double>(i) / samplesPerLobe);
    const double r = static_cast<double>(i) / samplesPerLobe - lobe;
    const double triangle = r < 0.5 ? 2 * r : 2 * (1 - r);
    // Neighbouring samples differ by about 2 / 97 = 0.02, so this tolerance catches a shift of a
    // single sample. Sample 24 has r = 0.247 and should read about -0.495.
    ASSERT_NEAR(tone[i], (static_cast<long>(lobe) % 2 == 0 ? -1 : 1) * triangle, 1e-3) << "sample " << i;
  }
}

TEST(RenderTone, UnknownWaveStylesSoundAsSine) {
  const std::vector<float> sine = KeyTone(0.00082407f, 0, true);
  // 4 is the first number past the known styles and -1 the first below them.
  for (int wave : {7, 4, -1})
    EXPECT_EQ(KeyTone(0.00082407f, wave, true), sine) << "wave " << wave;
  EXPECT_EQ(ToWaveStyle(7), WaveStyle::Sine);
}

TEST(RenderTone, ShortHalfCyclesSoundAtTheShortest) {
  const std::vector<float> shortest = KeyTone(0.000115f, 1, false);
  // 0.15 / 0.000115 = 1304.3, so the last middle that fits belongs to k = 1303.
  EXPECT_EQ(PlannedHalfCycles(VolumeCurve(kLength, false), HalfCycleCurve(0.0f, kLength)), 1304u);
  // A finite negative width is raised to the shortest one, unlike minus infinity, which gives no
  // tone at all.
  for (float d : {0.0f, 0.00005f, -0.01f})
    EXPECT_EQ(KeyTone(d, 1, false), shortest) << "d = " << d;
}

TEST(RenderTone, HalfCycleJustBelowTwoThirdsOfTheLengthGivesOneLobe) {
  // The second middle falls at 1.5 * 0.0999 = 0.14985 s, just inside 0.15 s, so two half-cycles
  // are planned and the first is heard.
  const std::vector<float> tone = KeyTone(0.0999f, 1, false);
  EXPECT_EQ(tone.size(), static_cast<std::size_t>(0.0999f * kRate));
  EXPECT_EQ(Lobes(tone).size(), 1u);
}

TEST(RenderTone, ToneWithoutTwoPlannedHalfCyclesIsEmpty) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Curve volume, halfCycle;
    int rate;
  };
  const Case cases[] = {
      {"two thirds of the length", VolumeCurve(kLength, false), HalfCycleCurve(0.1f, kLength), kRate},
      {"longer than the tone", VolumeCurve(kLength, true), HalfCycleCurve(0.2f, kLength), kRate},
      {"NaN", VolumeCurve(kLength, false), HalfCycleCurve(nan, kLength), kRate},
      {"infinity", VolumeCurve(kLength, false), HalfCycleCurve(inf, kLength), kRate},
      {"minus infinity", VolumeCurve(kLength, false), HalfCycleCurve(-inf, kLength), kRate},
      {"NaN length", VolumeCurve(nan, false), HalfCycleCurve(0.0022f, nan), kRate},
      {"NaN after the start", VolumeCurve(kLength, false),
       Curve({{0.0f, 0.002f, 0.0f, 0.0f}, {0.05f, nan, 0.0f, 0.0f}}), kRate},
      {"volume without keys", Curve(), HalfCycleCurve(0.0022f, kLength), kRate},
      {"zero sample rate", VolumeCurve(kLength, false), HalfCycleCurve(0.0022f, kLength), 0},
      {"negative sample rate", VolumeCurve(kLength, false), HalfCycleCurve(0.0022f, kLength), -44100},
  };
  for (const Case& c : cases) {
    for (int wave = 0; wave < 4; ++wave) {
      EXPECT_TRUE(RenderTone(c.volume, c.halfCycle, wave, c.rate).empty()) << c.name << ", wave " << wave;
    }
  }
  // At 0.1 s the second middle lands on the end of the tone and is refused, leaving one entry; NaN
  // stops the plan before its first. Both are too few to render.
  EXPECT_EQ(PlannedHalfCycles(VolumeCurve(kLength, false), HalfCycleCurve(0.1f, kLength)), 1u);
  EXPECT_EQ(PlannedHalfCycles(VolumeCurve(kLength, false), HalfCycleCurve(nan, kLength)), 0u);
}

}  // namespace
}  // namespace vorlune
