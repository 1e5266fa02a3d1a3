/*
 * Reads the device language once at construction and turns a quit request into both a flag and an
 * SDL event.
 */
#include "frontend/sdl/sdl_app_info.h"

#include <SDL.h>

#ifndef VORLUNE_VERSION
#error "VORLUNE_VERSION must name the project version"
#endif

namespace vorlune {

SdlAppInfo::SdlAppInfo() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (locales == nullptr) return;
  // A null language ends SDL's list, so language_ then stays unset.
  if (locales[0].language != nullptr) language_ = LanguageCode(locales[0].language);
  SDL_free(locales);
}

std::string SdlAppInfo::Version() const {
  return VORLUNE_VERSION;
}

void SdlAppInfo::Quit() {
  quitRequested_ = true;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

}  // namespace vorlune
