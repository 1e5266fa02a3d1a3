// The decorations' fixed tick: a label's four-corner colour walk with its pulse, and an image's colour walk,
// one tick per frame, timed tick by tick. The budgets: no heap call in any tick (exactly none), and a frame's
// 100 us at p99, beside a frame of the same elements without their decorations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>

#include "judge.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/decorations.h"

namespace {

bool counting = false;
long heapCalls = 0;

// Out of line, so the compiler does not pair an inlined free with the new that made the pointer.
[[gnu::noinline]] void Release(void* p) {
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++heapCalls;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr && counting) ++heapCalls;
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace vorlune {
namespace {

// The title with its colour walk and pulse and a disc with its own walk; without decorations, the two
// elements alone (the reference).
void Build(Scene& scene, bool decorated) {
  Element& title = scene.AddRoot("txtTitle");
  auto& label = title.Add<TextLabel>("Vorlune");
  Element& disc = scene.AddRoot("disc");
  auto& image = disc.Add<Image>();
  if (!decorated) return;
  auto& flow = title.Add<ColorsFlow>();
  flow.thisLabel = &label;
  flow.startColor = {Colour{1, 1, 0, 1}, Colour{0, 1, 0, 1}, Colour{1, 0, 0, 1}, Colour{0, 0, 1, 1}};
  auto& pulse = title.Add<AnimateText>();
  pulse.scale_Min = 0.95f;
  pulse.scale_Max = 1.05f;
  pulse.speed = 0.1f;
  auto& walk = disc.Add<ColorsFlowImage>();
  walk.thisImage = &image;
  walk.startColor = {Colour{1, 1, 0, 1}};
}

void BM_DecorationsTick(benchmark::State& state) {
  HeadlessPlatform hp;
  hp.trace.SetKeepLines(false);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  Build(scene, true);
  scene.Load();
  scene.Step(Scene::kFixedTick);  // the first frame starts the components

  heapCalls = 0;
  long ticks = 0;
  const bench::Samples us = bench::TimeIterations(state, [&] {
    counting = true;
    scene.Step(Scene::kFixedTick);
    counting = false;
    ++ticks;
  });
  const double perTick = static_cast<double>(heapCalls) / static_cast<double>(ticks > 0 ? ticks : 1);
  state.counters["heap_calls_per_tick"] = benchmark::Counter(perTick);

  Scene plain(hp.Services(), 1);
  Build(plain, false);
  plain.Load();
  bench::Samples plainUs;
  for (int i = 0; i < 200000; ++i) {
    const auto start = std::chrono::steady_clock::now();
    plain.Step(Scene::kFixedTick);
    plainUs.Add(bench::MicrosecondsSince(start));
  }
  bench::Judge("decorations, heap calls a tick", perTick, "", bench::Bound::Exactly, 0,
               {"the same elements without decorations, p99 of a tick", plainUs.Quantile(0.99), "us"});
  bench::Judge("decorations, a tick, p99", us.Quantile(0.99), "us", bench::Bound::AtMost, 100,
               {"the same elements without decorations, p99", plainUs.Quantile(0.99)});
}
BENCHMARK(BM_DecorationsTick);

}  // namespace
}  // namespace vorlune
