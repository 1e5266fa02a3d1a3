// Text layout: fits a label's text into its box. Every front end lays out with this code and only measures.
//
// The text wraps at spaces, and after a slash inside a word (a path wraps at its folders; "//" stays whole);
// a newline always breaks. While it does not fit, the font size steps down to a floor of kShrinkFloor of the
// asked size, and never below kLeastTextSize as drawn on the screen; at the floor, what still does not fit
// is cut with an ellipsis, so that the lines never leave the box. A text longer than kMaxDrawnTextBytes is
// cut to that length first: a huge text costs no more than a long one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/element.h"

namespace vorlune {

// Sizes of text as a front end draws it, in the units that the box is given in.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width of one line of UTF-8 text at a font size.
  virtual float Width(std::string_view text, float fontSize) const = 0;
  // Distance from one line to the next at a font size; a block of n lines is n of these high.
  virtual float LineHeight(float fontSize) const = 0;
};

inline constexpr float kShrinkFloor = 0.6f;
// The least size a text is drawn at, in units of the logical screen with every scale applied: 12 pixels in
// the smallest window the game is made for, 360 x 640 (or 640 x 360), which shows a third of a pixel a unit.
inline constexpr float kLeastTextSize = 36.0f;
inline constexpr std::size_t kMaxDrawnTextBytes = 2000;
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

struct TextLayout {
  std::vector<std::string> lines;
  float fontSize = 0.0f;  // the size the lines are drawn at
  float width = 0.0f;     // the widest line
  float height = 0.0f;    // lines × line height
  bool cut = false;       // an ellipsis stands for text that did not fit, even at the floor
  bool capped = false;    // the text was longer than kMaxDrawnTextBytes

  // The lines joined by newlines, as one block.
  std::string Joined() const;
};

// The text's lines and size in a box of the given width and height at no more than `fontSize`, and no less
// than `leastSize` while it shrinks (both in the box's units). Sizes are tried in whole units. An empty or
// blank text, or a box with no room, lays out as no lines.
TextLayout LayOutText(std::string_view text, float boxWidth, float boxHeight, float fontSize,
                      const TextMeasure& measure, float leastSize = 0.0f);

// The first `bytes` bytes of a UTF-8 text, shortened to the last whole character.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes);

class ConsoleLog;
class TextLabel;

// The layouts of the labels a front end draws: a label's text is laid out in its element's box (before the
// element's scale) at its font size, shrinking no further than kLeastTextSize drawn at the element's scale,
// and laid out again only when one of the four changes. A text that had to be capped or cut is reported on
// the console, once for each label.
class TextLayoutCache {
 public:
  explicit TextLayoutCache(ConsoleLog& console) : console_(&console) {}

  struct Entry {
    const TextLayout& layout;
    std::uint64_t version;  // changes each time the label is laid out into other lines or another size
  };
  Entry Get(const TextLabel& label, const TextMeasure& measure);
  // Forgets the labels for which `keep` is false (those that have left the tree).
  void Retain(const std::function<bool(const TextLabel*)>& keep);
  // Layouts made so far.
  std::uint64_t Layouts() const { return layouts_; }

 private:
  struct Laid {
    std::string text;
    float fontSize = 0.0f;
    float scale = 0.0f;  // the element's on the screen, every ancestor's included
    Vec2 box;
    TextLayout layout;
    std::uint64_t version = 0;
    bool reported = false;
  };
  void Report(const TextLabel& label, Laid& laid);

  ConsoleLog* console_;
  std::unordered_map<const TextLabel*, Laid> labels_;
  std::uint64_t layouts_ = 0;
};

}  // namespace vorlune
