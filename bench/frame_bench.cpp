// One frame of game logic with the whole layout built and a Classic game running, through playback and
// answers.
#include <benchmark/benchmark.h>

#include "game/game_manager.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/layout.h"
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

}  // namespace
}  // namespace vorlune
