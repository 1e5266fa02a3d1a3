// Drawing a label whose text changed: the layout (wrap, shrink, cut) measured with SDL_ttf and the texture,
// by the software renderer of SDL's dummy video driver, for texts of growing length in a 960 x 200 box (the
// longest far beyond any label's, which the layout cuts). Each draw is timed on its own; the budget is one
// frame at 60 Hz at p99, whatever the length, beside drawing the same label unchanged (its texture kept).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "frontend/sdl/console_log.h"
#include "frontend/sdl/renderer.h"
#include "judge.h"
#include "platform/headless.h"
#include "screens/layout.h"

namespace vorlune {
namespace {

void BM_DrawChangedLabel(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  const std::string figure = "a changed label of " + std::to_string(state.range(0)) + " bytes drawn, p99";
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    state.SkipWithError("no SDL video");
    bench::NotMeasured(figure, std::string("no SDL video (") + SDL_GetError() + ")");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
  SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  HeadlessPlatform hp;
  {
    SdlRenderer renderer(sdl, VORLUNE_SOURCE_DIR "/resources/fonts/DejaVuSans.ttf", hp);
    Scene scene(hp.Services(), 1);
    Element& root = scene.AddRoot("root");
    root.size = {kScreenWidth, kScreenHeight};
    Element& e = root.AddChild("label");
    e.size = {960, 200};
    TextLabel& label = e.Add<TextLabel>("", 40.0f);
    scene.Load();
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
      text += "Repeat the sequence of the buttons ";
    text.resize(static_cast<std::size_t>(state.range(0)));
    const Letterbox box = Letterbox::Fit(540, 960, kScreenWidth, kScreenHeight);
    bool odd = false;
    const bench::Samples changed = bench::TimeIterations(state, [&] {
      // A text of the same length that differs: laid out and rasterised again.
      text.back() = (odd = !odd) ? 'a' : 'b';
      label.SetText(text);
      renderer.Draw(scene, box);
    });
    bench::Samples unchanged;
    for (int i = 0; i < 300; ++i) {
      const auto start = std::chrono::steady_clock::now();
      renderer.Draw(scene, box);
      unchanged.Add(bench::MicrosecondsSince(start));
    }
    changed.Report(state, "changed", "us");
    bench::Judge(figure, changed.Quantile(0.99) / 1000.0, "ms", bench::Bound::AtMost, 1000.0 / 60.0,
                 {"the same label drawn unchanged, p99", unchanged.Quantile(0.99) / 1000.0});
  }
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
}
BENCHMARK(BM_DrawChangedLabel)
    ->ArgName("bytes")
    ->Arg(150)
    ->Arg(120'000)
    ->Arg(1'200'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlune
