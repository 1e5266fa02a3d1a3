// The yardstick for the game's idle cost: a bare SDL2 program that opens a window of the game's size,
// presents one frame, then sleeps in SDL_WaitEvent, redrawing only when the window is exposed, until it is
// closed. With --software it draws through SDL's software renderer, as the game does without a graphics
// device.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "--software") == 0) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("idle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 504, 896,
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
  bool running = true;
  while (running && SDL_WaitEvent(&event) == 1) {
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
