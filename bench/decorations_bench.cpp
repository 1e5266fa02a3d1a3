// The decorations' fixed tick: a label's four-corner colour walk with its pulse, and an image's colour walk,
// one tick per frame. Reports the heap calls made per tick, which should be none.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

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

void BM_DecorationsTick(benchmark::State& state) {
  HeadlessPlatform hp;
  hp.trace.SetKeepLines(false);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  Element& title = scene.AddRoot("txtTitle");
  auto& label = title.Add<TextLabel>("Vorlune");
  auto& flow = title.Add<ColorsFlow>();
  flow.thisLabel = &label;
  flow.startColor = {Colour{1, 1, 0, 1}, Colour{0, 1, 0, 1}, Colour{1, 0, 0, 1}, Colour{0, 0, 1, 1}};
  auto& pulse = title.Add<AnimateText>();
  pulse.scale_Min = 0.95f;
  pulse.scale_Max = 1.05f;
  pulse.speed = 0.1f;
  Element& disc = scene.AddRoot("disc");
  auto& image = disc.Add<Image>();
  auto& walk = disc.Add<ColorsFlowImage>();
  walk.thisImage = &image;
  walk.startColor = {Colour{1, 1, 0, 1}};
  scene.Load();
  scene.Step(Scene::kFixedTick);  // the first frame starts the components

  heapCalls = 0;
  long ticks = 0;
  for (auto _ : state) {
    counting = true;
    scene.Step(Scene::kFixedTick);
    counting = false;
    ++ticks;
  }
  state.counters["heap_calls_per_tick"] =
      benchmark::Counter(static_cast<double>(heapCalls) / static_cast<double>(ticks > 0 ? ticks : 1));
}
BENCHMARK(BM_DecorationsTick);

}  // namespace
}  // namespace vorlune
