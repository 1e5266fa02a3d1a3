/*
 * Derives the resource folder from the running binary's own location and accepts it only if the
 * font file exists there.
 */
#include "frontend/sdl/resources.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#ifndef VORLUNE_RESOURCES_FROM_BINARY
#error "VORLUNE_RESOURCES_FROM_BINARY must give the resource folder relative to the installed binary"
#endif

namespace vorlune {

namespace {
bool HasResources(const std::filesystem::path& dir) {
  std::error_code error;
  // With the error_code overload, a failed lookup counts as "not there" instead of throwing.
  return std::filesystem::is_regular_file(dir / "fonts" / "DejaVuSans.ttf", error);
}

}  // namespace

std::string AsDir(const std::filesystem::path& dir) {
  std::string s = dir.lexically_normal().string();
  // "/a/bin/../share" becomes "/a/share/", and a slash already at the end is not doubled.
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string FindResourceDir() {
  if (char* base = SDL_GetBasePath()) {
    const std::filesystem::path installed = std::filesystem::path(base) / VORLUNE_RESOURCES_FROM_BINARY;
    SDL_free(base);
    if (HasResources(installed)) return AsDir(installed);
  }
  return {};
}

}  // namespace vorlune
