// The audio callback: one 256-frame buffer from the mixer with state.range(0) key tones sounding (each voice
// replaced by a fresh one as it ends, so fades at both ends keep happening), against a reference from the
// same run: the bare sum of as many clips' samples into a buffer, with no fades and no output stage. Reports
// the p99 and the largest call, in microseconds, against the device's budget: one buffer (5805 us), for the
// p99 and for the largest call alike (a call that takes longer than its buffer is a gap in the sound).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/mixer.h"
#include "judge.h"

namespace {

constexpr int kBuffer = 256;
constexpr std::size_t kClipSamples = 6500;

std::shared_ptr<const vorlune::AudioClip> SquareTone(std::size_t halfCycle) {
  vorlune::AudioClip clip;
  for (std::size_t i = 0; i < kClipSamples; ++i)
    clip.samples.push_back(i / halfCycle % 2 == 0 ? -1.0f : 1.0f);
  return std::make_shared<const vorlune::AudioClip>(std::move(clip));
}

using vorlune::bench::Bound;
using vorlune::bench::Reference;
using vorlune::bench::Samples;

constexpr double kBuffer_us = 1e6 * kBuffer / vorlune::Mixer::kSampleRate;

void ReportTimes(benchmark::State& state, const Samples& us) {
  state.counters["p99_us"] = us.Quantile(0.99);
  state.counters["max_us"] = us.Max();
  state.counters["budget_us"] = kBuffer_us;
}

std::string Voices(std::size_t voices) {
  return std::to_string(voices) + (voices == 1 ? " voice" : " voices");
}

void BM_MixerCallback(benchmark::State& state) {
  const auto voices = static_cast<std::size_t>(state.range(0));
  const std::array<std::shared_ptr<const vorlune::AudioClip>, 4> clips{SquareTone(61), SquareTone(36),
                                                                       SquareTone(97), SquareTone(73)};
  vorlune::Mixer mixer;
  std::array<float, kBuffer> out{};
  Samples us;
  us.Reserve(1 << 20);
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mixer.Collect();
    // Started a buffer apart at first, so the voices end (and are replaced) at different calls.
    if (mixer.InFlight() < voices) mixer.Play(clips[next++ % clips.size()], 1.0f);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    mixer.Render(out.data(), kBuffer);
    const double elapsed = vorlune::bench::MicrosecondsSince(start);
    benchmark::DoNotOptimize(out.data());
    if (us.Count() < (1u << 20)) us.Add(elapsed);
  }
  ReportTimes(state, us);
  const std::string reference = "the bare sum of " + Voices(voices) + ", ";
  vorlune::bench::Judge("mixer callback, " + Voices(voices) + ", p99", us.Quantile(0.99), "us", Bound::AtMost,
                        kBuffer_us, Reference::Noted(reference + "p99"));
  vorlune::bench::Judge("mixer callback, " + Voices(voices) + ", largest", us.Max(), "us", Bound::AtMost,
                        kBuffer_us, Reference::Noted(reference + "largest"));
}
BENCHMARK(BM_MixerCallback)->ArgName("voices")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// The reference: as many clips summed into a buffer, moving through them as the mixer does.
void BM_BareSum(benchmark::State& state) {
  const auto voices = static_cast<std::size_t>(state.range(0));
  std::vector<std::shared_ptr<const vorlune::AudioClip>> clips;
  for (std::size_t v = 0; v < voices; ++v)
    clips.push_back(SquareTone(36 + 10 * v));
  std::array<float, kBuffer> out{};
  Samples us;
  us.Reserve(1 << 20);
  std::size_t position = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::fill(out.begin(), out.end(), 0.0f);
    for (const auto& clip : clips) {
      const float* from = clip->samples.data() + position;
      for (int i = 0; i < kBuffer; ++i)
        out[static_cast<std::size_t>(i)] += from[i];
    }
    const double elapsed = vorlune::bench::MicrosecondsSince(start);
    benchmark::DoNotOptimize(out.data());
    position = (position + kBuffer) % (kClipSamples - kBuffer);
    if (us.Count() < (1u << 20)) us.Add(elapsed);
  }
  ReportTimes(state, us);
  vorlune::bench::Note("the bare sum of " + Voices(voices) + ", p99", us.Quantile(0.99));
  vorlune::bench::Note("the bare sum of " + Voices(voices) + ", largest", us.Max());
}
BENCHMARK(BM_BareSum)->ArgName("voices")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
