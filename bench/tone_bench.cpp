// Rendering of the key tones, each render timed on its own: the four default keys (square wave, no decay;
// budget: 20 us) and key 2 in the other waves, which a press renders afresh after a wave change (the frame
// that does it has 1 ms; frame_bench times that frame). The reference, from the same run: as many samples of
// a plain square wave of the same half-cycle written into a buffer, with no curves and no lobes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "judge.h"
#include "sound/tone_synth.h"

namespace {

using vorlune::bench::Bound;
using vorlune::bench::Samples;

constexpr std::array<float, 4> kDefaultHalfCycles_sec{0.00138591f, 0.00082407f, 0.0022f, 0.00164814f};
constexpr float kLength_sec = 0.15f;
constexpr int kSampleRate = 44100;
constexpr int kSquare = 1;
constexpr double kDefaultToneBudget_us = 20.0;
constexpr double kFreshToneBudget_us = 1000.0;
const char* const kWaveNames[] = {"sine", "square", "sawtooth", "noise"};

// The reference: a square wave of the same half-cycle and length, one run of equal samples a half-cycle.
Samples PlainSquare(float halfCycle_sec, std::size_t samples) {
  const auto half = static_cast<std::size_t>(halfCycle_sec * kSampleRate);
  Samples us;
  for (int i = 0; i < 20000; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> wave(samples);
    float level = -1.0f;
    for (std::size_t at = 0; at < samples; at += half, level = -level)
      std::fill_n(wave.begin() + static_cast<std::ptrdiff_t>(at), std::min(half, samples - at), level);
    benchmark::DoNotOptimize(wave.data());
    us.Add(vorlune::bench::MicrosecondsSince(start));
  }
  return us;
}

// The render alone, for key state.range(0) and wave style state.range(1).
void BM_RenderTone(benchmark::State& state) {
  const auto key = static_cast<std::size_t>(state.range(0));
  const int wave = static_cast<int>(state.range(1));
  const vorlune::Curve volume = vorlune::VolumeCurve(kLength_sec, false);
  const vorlune::Curve halfCycle = vorlune::HalfCycleCurve(kDefaultHalfCycles_sec[key], kLength_sec);
  std::size_t samples = 0;
  Samples us;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto tone = vorlune::RenderTone(volume, halfCycle, wave, kSampleRate);
    benchmark::DoNotOptimize(tone.data());
    us.Add(vorlune::bench::MicrosecondsSince(start));
    samples = tone.size();
  }
  state.counters["samples"] = static_cast<double>(samples);
  us.Report(state, "render", "us");
  const Samples plain = PlainSquare(kDefaultHalfCycles_sec[key], samples);
  state.counters["plain_square_p99_us"] = plain.Quantile(0.99);
  const bool byDefault = wave == kSquare;
  vorlune::bench::Judge(
      "tone render, key " + std::to_string(key) + ", " + kWaveNames[wave] +
          (byDefault ? " (a default tone)" : " (rendered afresh after a wave change)") + ", p99",
      us.Quantile(0.99), "us", Bound::AtMost, byDefault ? kDefaultToneBudget_us : kFreshToneBudget_us,
      {"a plain square wave of as many samples, p99", plain.Quantile(0.99)});
}
BENCHMARK(BM_RenderTone)
    ->ArgNames({"key", "wave"})
    ->ArgsProduct({{0, 1, 2, 3}, {kSquare}})
    ->ArgsProduct({{2}, {0, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
