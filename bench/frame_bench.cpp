// One frame of game logic with the whole layout built and a Classic game running, through playback and
// answers; and beside it what the keys' focus costs a frame on the menu: the renderer asks for the focused
// element twice (its digest and its ring), and with arrow:1 an arrow key also moves the focus each frame.
#include <benchmark/benchmark.h>

#include "game/game_manager.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/layout.h"
#include "screens/navigation.h"
#include "services/scripted_backends.h"

namespace vorlune {
namespace {

void BM_GameFrame(benchmark::State& state) {
  HeadlessPlatform hp;
  hp.trace.SetKeepLines(false);
  ScriptedBackends backends(hp.trace);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  BuildLayout(scene, backends.Backends(), VORLUNE_RESOURCE_DIR);
  scene.Load();
  GameManager& gm = *scene.AllOfKind<GameManager>().front();
  Control& centre = *scene.FindByName("centerControl")->Get<Control>();
  constexpr double dt = 1.0 / 60;
  for (int i = 0; i < 60; ++i)
    scene.Step(dt);

  int frame = 0;
  double lastTap = -10.0;
  for (auto _ : state) {
    scene.Step(dt);
    // Keep a game going: start one when idle, answer every key a few frames after it is awaited.
    if (++frame % 8 == 0) {
      state.PauseTiming();
      if (gm.gameOver && gm.centerButton->ActiveSelf() && scene.Time() - lastTap > 1.0) {
        centre.Tap();
        lastTap = scene.Time();
      }
      const int key = gm.AwaitedKey();
      if (key >= 0 && gm.gameSequence.size() < 12) {
        gm.gameButtons[static_cast<std::size_t>(key)]->Get<Control>()->Tap();
      }
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_GameFrame);

void BM_FocusOnTheMenu(benchmark::State& state) {
  HeadlessPlatform hp;
  hp.trace.SetKeepLines(false);
  ScriptedBackends backends(hp.trace);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  BuildLayout(scene, backends.Backends(), VORLUNE_RESOURCE_DIR);
  scene.Load();
  KeyNavigator& keys = *scene.AllOfKind<KeyNavigator>().front();
  keys.KeyDown(NavKey::Back);  // the menu opens
  keys.KeyDown(NavKey::Down);  // its first control has the focus
  const bool move = state.range(0) == 1;
  for (auto _ : state) {
    if (move) keys.KeyDown(NavKey::Down);
    benchmark::DoNotOptimize(keys.Focused());
    benchmark::DoNotOptimize(keys.Focused());
  }
}
BENCHMARK(BM_FocusOnTheMenu)->ArgName("arrow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlune
