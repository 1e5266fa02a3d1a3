/*
 * Measures text by setting the shared font to the asked size first, so each result depends on
 * UseSize.
 */
#include "frontend/sdl/sdl_text_measure.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorlune {

void SdlTextMeasure::UseSize(float fontSize) const {
  // 0.3 rounds to 0 and is raised to 1; the upper cap keeps the integer conversion in range.
  const int size = std::max(1, static_cast<int>(std::lround(std::min(fontSize, 10000.0f))));
  if (size == size_) return;
  TTF_SetFontSize(font_, size);
  size_ = size;
}

float SdlTextMeasure::Width(std::string_view text, float fontSize) const {
  if (text.empty()) return 0.0f;
  UseSize(fontSize);
  // SDL_ttf needs a zero-terminated string, which a string_view does not promise.
  const std::string line(text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font_, line.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

float SdlTextMeasure::LineHeight(float fontSize) const {
  UseSize(fontSize);
  return static_cast<float>(std::max(TTF_FontLineSkip(font_), TTF_FontHeight(font_)));
}

}  // namespace vorlune
