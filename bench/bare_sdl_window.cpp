// The yardstick for the game's cold start and its idle cost: a bare SDL2 program that does what the game's
// first frame needs and nothing else: SDL's video, a window of the game's size, a renderer, the font opened
// and one line of text drawn with it, one frame presented, and "first frame shown" on standard error, as the
// game says it. Like the game, it gives libX11 an empty compose table unless one is named (XCOMPOSEFILE),
// and with --software it draws through SDL's software renderer, as the game does on a machine without a
// graphics device. With --wait it then sleeps in SDL_WaitEvent, redrawing only when the window is exposed,
// until it is closed; without it, it ends at once.
//   bare_sdl_window --font FILE [--software] [--wait]
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  bool wait = false;
  const char* fontPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--software") == 0) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (std::strcmp(argv[i], "--wait") == 0) {
      wait = true;
    } else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      fontPath = argv[++i];
    }
  }
  if (fontPath == nullptr) {
    std::fprintf(stderr, "usage: bare_sdl_window --font FILE [--software] [--wait]\n");
    return 2;
  }
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
  TTF_Font* font = TTF_OpenFont(fontPath, 48);
  if (font == nullptr) return 1;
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
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, "Bare", SDL_Color{255, 255, 255, 255});
  SDL_Texture* texture = text != nullptr ? SDL_CreateTextureFromSurface(renderer, text) : nullptr;
  const SDL_Rect place{10, 10, text != nullptr ? text->w : 0, text != nullptr ? text->h : 0};
  if (text != nullptr) SDL_FreeSurface(text);
  const auto draw = [renderer, texture, &place] {
    SDL_SetRenderDrawColor(renderer, 18, 18, 26, 255);
    SDL_RenderClear(renderer);
    if (texture != nullptr) SDL_RenderCopy(renderer, texture, nullptr, &place);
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
  if (texture != nullptr) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  TTF_CloseFont(font);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
