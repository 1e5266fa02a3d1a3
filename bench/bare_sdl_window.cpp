// The yardstick for the game's cold start and its idle cost: a bare SDL2 program that opens a window of the
// game's size, presents one frame and says so on standard error, as the game does. With --software it draws
// through SDL's software renderer, as the game does on a machine without a graphics device. With --wait it
// then sleeps in SDL_WaitEvent, redrawing only when the window is exposed, until it is closed; without it, it
// ends at once.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  bool wait = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--software") == 0) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (std::strcmp(argv[i], "--wait") == 0) {
      wait = true;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The game's window: portrait 9:16, seven eighths of the usable height (800 where that is unknown).
  int height = 800;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
    height = SDL_clamp(usable.h * 7 / 8, 160, 1600);
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, height * 9 / 16, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) return 1;
  const auto draw = [renderer] {
    SDL_SetRenderDrawColor(renderer, 18, 18, 26, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  };
  draw();
  std::fprintf(stderr, "info: first frame shown\n");
  std::fflush(stderr);
  SDL_Event event;
  bool running = wait;
  while (running && SDL_WaitEvent(&event) == 1) {
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
