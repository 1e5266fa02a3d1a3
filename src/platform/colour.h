// An RGBA colour of four floats in 0..1, as images and labels carry it.
#pragma once

#include <string>
#include <string_view>

namespace vorlune {

struct Colour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  friend bool operator==(const Colour&, const Colour&) = default;

  Colour WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Channel by channel product: `a` tinted by `b`.
inline Colour Times(const Colour& a, const Colour& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The colour a share `t` of the way from `a` to `b`, alpha included.
inline Colour Lerp(const Colour& a, const Colour& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Eight hexadecimal digits RRGGBBAA, uppercase, each channel rounded to a byte as ToHexRgb rounds it (for
// logs and traces).
std::string ToHexRgba(const Colour& c);

// Six uppercase hexadecimal digits RRGGBB, alpha dropped: each channel is multiplied by 255 in 32-bit float,
// rounded to the nearest integer with ties to even, and clamped to 0..255 (NaN gives 0).
std::string ToHexRgb(const Colour& c);

// Parses an HTML colour text: "#RRGGBB", "#RGB", "#RRGGBBAA" or "#RGBA" (hex digits in either case; a short
// form repeats each digit). Channels come back as byte / 255; alpha is 1 when the text has none. Returns
// false and leaves `out` unchanged when the text is none of these forms.
bool ParseHtmlColour(std::string_view text, Colour& out);

// The colour at 8 bits per channel, alpha included: each channel rounded to a byte as ToHexRgb rounds it,
// then divided by 255.
Colour Quantised(const Colour& c);

// Relative luminance of red, green and blue as sRGB (WCAG 2): 0 for black, 1 for white; alpha is ignored.
float RelativeLuminance(const Colour& c);
// Contrast ratio of two colours (WCAG 2): (lighter + 0.05) / (darker + 0.05), from 1 (alike) to 21.
float ContrastRatio(const Colour& a, const Colour& b);

// The least contrast ratio between a colour and its lit look.
inline constexpr float kLitContrast = 1.6f;
// How far towards white a colour too light for kLitContrast goes when lit.
inline constexpr float kPaleLitStep = 0.6f;
// The lit look of a colour: what a button shows while it flashes or is held, a highlight that is never darker
// than the colour (no channel falls). Towards white, only as far as a contrast ratio of kLitContrast with the
// colour needs; a colour too light to reach it even as white (yellow, green, pale tints) goes kPaleLitStep of
// the way, and its lit look glows (LitGlows).
// Its alpha is the colour's, but never below a quarter, so that a nearly transparent control still answers.
Colour LitColour(const Colour& c);
// Whether a colour's lit look, too close to it to be told apart by itself, is drawn with a white glow around
// it: the cue that keeps a lit yellow or pale button plainly lit without darkening it.
bool LitGlows(const Colour& c);

// The least contrast ratio between a face and the symbol drawn on it: what text needs (WCAG 2), more than the
// 3:1 a graphic needs, so that the symbol is made out at a glance.
inline constexpr float kMarkContrast = 4.5f;
// The colour of a symbol drawn on a face of colour c: the face's colour moved towards black or white,
// whichever the face stands further from, only as far as a contrast ratio of kMarkContrast needs (one of the
// two ends is at least 4.58 from any colour, so it is always reached). Its alpha is the face's, as
// LitColour's is.
Colour MarkColour(const Colour& c);

}  // namespace vorlune
