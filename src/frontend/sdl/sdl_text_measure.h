// Text measured with SDL_ttf: the sizes that the core's text layout fits into a box. Sizes are whole pixels
// of the one font, which the renderer also draws with.
#pragma once

#include <SDL_ttf.h>

#include <string_view>

#include "platform/text_layout.h"

namespace vorlune {

class SdlTextMeasure final : public TextMeasure {
 public:
  explicit SdlTextMeasure(TTF_Font* font) : font_(font) {}

  float Width(std::string_view text, float fontSize) const override;
  float LineHeight(float fontSize) const override;
  // Sets the font to the size, rounded to a whole pixel (at least 1). Changing it is costly (the glyph cache
  // goes), so it changes only when the size does.
  void UseSize(float fontSize) const;

 private:
  TTF_Font* font_;
  mutable int size_ = 0;
};

}  // namespace vorlune
