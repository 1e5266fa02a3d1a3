// Rendering of the key tones: each default key (square wave, no decay) is rendered on every key press.
#include <benchmark/benchmark.h>

#include <array>

#include "sound/tone_synth.h"

namespace {

constexpr std::array<float, 4> kDefaultHalfCycles_sec{0.00138591f, 0.00082407f, 0.0022f, 0.00164814f};
constexpr float kLength_sec = 0.15f;
constexpr int kSampleRate = 44100;

// The render alone, for key state.range(0) and wave style state.range(1).
void BM_RenderTone(benchmark::State& state) {
  const vorlune::Curve volume = vorlune::VolumeCurve(kLength_sec, false);
  const vorlune::Curve halfCycle =
      vorlune::HalfCycleCurve(kDefaultHalfCycles_sec[static_cast<std::size_t>(state.range(0))], kLength_sec);
  const int wave = static_cast<int>(state.range(1));
  std::size_t samples = 0;
  for (auto _ : state) {
    auto tone = vorlune::RenderTone(volume, halfCycle, wave, kSampleRate);
    samples = tone.size();
    benchmark::DoNotOptimize(tone.data());
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_RenderTone)
    ->ArgNames({"key", "wave"})
    ->ArgsProduct({{0, 1, 2, 3}, {1}})
    ->ArgsProduct({{2}, {0, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// What one key press costs the synthesis side: both curves built, then the default square tone rendered.
void BM_KeyPressTone(benchmark::State& state) {
  const float halfCycle_sec = kDefaultHalfCycles_sec[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    const vorlune::Curve volume = vorlune::VolumeCurve(kLength_sec, false);
    const vorlune::Curve halfCycle = vorlune::HalfCycleCurve(halfCycle_sec, kLength_sec);
    auto tone = vorlune::RenderTone(volume, halfCycle, 1, kSampleRate);
    benchmark::DoNotOptimize(tone.data());
  }
}
BENCHMARK(BM_KeyPressTone)->ArgName("key")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
