// Fuzzes the colour text parser of the store. A text it rejects leaves the colour as it was; a colour it
// accepts has every channel a whole number of 1/255 steps, and prints back (RRGGBBAA, and RRGGBB with alpha
// dropped) to texts that parse to the same colour.
#include <cmath>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/colour.h"

namespace vorlune::fuzz {

namespace {

bool IsByteStep(float channel) {
  const float scaled = channel * 255.0f;
  return channel >= 0.0f && channel <= 1.0f && std::fabs(scaled - std::nearbyint(scaled)) < 1e-3f;
}

}  // namespace

int HtmlColour(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Colour before{0.25f, 0.5f, 0.75f, 0.125f};
  Colour parsed = before;
  if (!ParseHtmlColour(text, parsed)) {
    VORLUNE_FUZZ_CHECK(parsed == before);
    return 0;
  }
  VORLUNE_FUZZ_CHECK(text.starts_with('#'));
  VORLUNE_FUZZ_CHECK(IsByteStep(parsed.r) && IsByteStep(parsed.g) && IsByteStep(parsed.b) &&
                     IsByteStep(parsed.a));

  Colour again;
  VORLUNE_FUZZ_CHECK(ParseHtmlColour("#" + ToHexRgba(parsed), again));
  VORLUNE_FUZZ_CHECK(again == parsed);

  Colour opaque;
  VORLUNE_FUZZ_CHECK(ParseHtmlColour("#" + ToHexRgb(parsed), opaque));
  VORLUNE_FUZZ_CHECK(opaque == parsed.WithAlpha(1.0f));
  return 0;
}

}  // namespace vorlune::fuzz

#ifdef VORLUNE_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vorlune::fuzz::HtmlColour(data, size);
}
#endif
