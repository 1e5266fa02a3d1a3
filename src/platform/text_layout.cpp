#include "platform/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/components.h"
#include "platform/screen_geometry.h"
#include "platform/services.h"

namespace vorlune {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// A piece of a word: a word is split after each slash that no other slash follows, so that a long path can
// wrap at its folders. A glued piece continues the one before it on a line without a space.
struct Piece {
  std::string_view text;
  bool glued = false;
};
// Paragraphs (split at newlines) of pieces of words (split at spaces).
using Paragraphs = std::vector<std::vector<Piece>>;

void AddWord(std::vector<Piece>& pieces, std::string_view word) {
  bool glued = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] == '/' && word[i + 1] != '/') {
      pieces.push_back({word.substr(start, i + 1 - start), glued});
      start = i + 1;
      glued = true;
    }
  }
  pieces.push_back({word.substr(start), glued});
}

Paragraphs SplitWords(std::string_view text) {
  Paragraphs paragraphs(1);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      paragraphs.emplace_back();
      ++i;
    } else if (IsSpace(text[i])) {
      ++i;
    } else {
      std::size_t end = i;
      while (end < text.size() && text[end] != '\n' && !IsSpace(text[end]))
        ++end;
      AddWord(paragraphs.back(), text.substr(i, end - i));
      i = end;
    }
  }
  // A closing newline adds no empty line.
  while (paragraphs.size() > 1 && paragraphs.back().empty())
    paragraphs.pop_back();
  return paragraphs;
}

struct Wrapped {
  std::vector<std::string> lines;
  bool more = false;     // there was text left after maxLines lines
  bool tooWide = false;  // a line (a single word) is wider than the box
};

// Greedy wrap: as many words (and pieces of a word) on a line as fit, at most maxLines lines.
Wrapped Wrap(const Paragraphs& paragraphs, float width, float size, std::size_t maxLines,
             const TextMeasure& measure) {
  Wrapped out;
  const auto push = [&](std::string line) {
    if (out.lines.size() == maxLines) {
      out.more = true;
      return false;
    }
    if (measure.Width(line, size) > width) out.tooWide = true;
    out.lines.push_back(std::move(line));
    return true;
  };
  for (const auto& pieces : paragraphs) {
    std::string line;
    for (const Piece& piece : pieces) {
      if (line.empty()) {
        line = piece.text;
        continue;
      }
      std::string longer = line;
      if (!piece.glued) longer += ' ';
      longer += piece.text;
      if (measure.Width(longer, size) <= width) {
        line = std::move(longer);
      } else {
        if (!push(std::move(line))) return out;
        line = piece.text;
      }
    }
    if (!push(std::move(line))) return out;
  }
  return out;
}

std::size_t LinesThatFit(float boxHeight, float size, const TextMeasure& measure) {
  const float lineHeight = measure.LineHeight(size);
  if (!(lineHeight > 0.0f)) return 0;
  const float lines = std::floor(boxHeight / lineHeight + 1e-4f);
  return lines >= 1.0f ? static_cast<std::size_t>(std::min(lines, 10000.0f)) : 0;
}

bool Fits(const Paragraphs& paragraphs, float width, float height, float size, const TextMeasure& measure) {
  const std::size_t maxLines = LinesThatFit(height, size, measure);
  if (maxLines == 0) return false;
  const Wrapped w = Wrap(paragraphs, width, size, maxLines, measure);
  return !w.more && !w.tooWide;
}

// The longest start of the line that fits with an ellipsis after it (the line itself when it fits and nothing
// follows it).
std::string WithEllipsis(const std::string& line, bool more, float width, float size,
                         const TextMeasure& measure) {
  if (!more && measure.Width(line, size) <= width) return line;
  // Character boundaries, so that no letter is split.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= line.size(); ++i) {
    if (i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ends.push_back(i);
  }
  const auto candidate = [&](std::size_t count) {
    std::string_view start(line.data(), count == 0 ? 0 : ends[count - 1]);
    while (!start.empty() && IsSpace(start.back()))
      start.remove_suffix(1);
    return std::string(start) + std::string(kEllipsis);
  };
  // The most characters that fit, found by halving.
  std::size_t lo = 0, hi = ends.size();
  if (measure.Width(candidate(0), size) > width) return {};
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure.Width(candidate(mid), size) <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return candidate(lo);
}

TextLayout Finish(std::vector<std::string> lines, float size, const TextMeasure& measure) {
  TextLayout layout;
  layout.fontSize = size;
  for (const std::string& line : lines)
    layout.width = std::max(layout.width, measure.Width(line, size));
  layout.height = static_cast<float>(lines.size()) * measure.LineHeight(size);
  layout.lines = std::move(lines);
  return layout;
}

}  // namespace

std::string TextLayout::Joined() const {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
    --bytes;
  return text.substr(0, bytes);
}

TextLayout LayOutText(std::string_view text, float boxWidth, float boxHeight, float fontSize,
                      const TextMeasure& measure, float leastSize) {
  const std::string_view drawn = Utf8Prefix(text, kMaxDrawnTextBytes);
  const bool capped = drawn.size() < text.size();
  const Paragraphs paragraphs = SplitWords(drawn);
  const bool blank =
      std::all_of(paragraphs.begin(), paragraphs.end(), [](const auto& p) { return p.empty(); });
  const auto done = [capped](TextLayout layout) {
    layout.capped = capped;
    return layout;
  };
  if (blank || !(boxWidth > 0.0f) || !(boxHeight > 0.0f) || !(fontSize >= 1.0f)) {
    TextLayout empty;
    empty.cut = !blank;
    return done(empty);
  }
  const int top = static_cast<int>(std::floor(std::min(fontSize, 10000.0f)));
  const float least = std::isfinite(leastSize) ? std::min(leastSize, 10000.0f) : 0.0f;
  int floor = std::clamp(static_cast<int>(std::ceil(std::max(kShrinkFloor * fontSize, least))), 1, top);
  const auto wrapAt = [&](int size) {
    const float s = static_cast<float>(size);
    return Wrap(paragraphs, boxWidth, s, LinesThatFit(boxHeight, s, measure), measure).lines;
  };

  if (Fits(paragraphs, boxWidth, boxHeight, static_cast<float>(top), measure)) {
    return done(Finish(wrapAt(top), static_cast<float>(top), measure));
  }
  if (Fits(paragraphs, boxWidth, boxHeight, static_cast<float>(floor), measure)) {
    // The largest size that fits, between the floor (fits) and the asked size (does not).
    int lo = floor, hi = top - 1;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (Fits(paragraphs, boxWidth, boxHeight, static_cast<float>(mid), measure)) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return done(Finish(wrapAt(lo), static_cast<float>(lo), measure));
  }

  // Cut at the floor; a box too low for one line at the floor takes the size whose line fits it.
  int size = floor;
  if (LinesThatFit(boxHeight, static_cast<float>(size), measure) == 0) {
    const float lineHeight = measure.LineHeight(static_cast<float>(size));
    size = lineHeight > 0.0f ? static_cast<int>(std::floor(static_cast<float>(size) * boxHeight / lineHeight))
                             : 0;
    while (size >= 1 && LinesThatFit(boxHeight, static_cast<float>(size), measure) == 0)
      --size;
    if (size < 1) {
      TextLayout empty;
      empty.cut = true;
      return done(empty);
    }
  }
  const float s = static_cast<float>(size);
  Wrapped w = Wrap(paragraphs, boxWidth, s, LinesThatFit(boxHeight, s, measure), measure);
  for (std::size_t i = 0; i < w.lines.size(); ++i) {
    const bool last = i + 1 == w.lines.size();
    w.lines[i] = WithEllipsis(w.lines[i], last && w.more, boxWidth, s, measure);
  }
  // Not even an ellipsis fits.
  if (std::all_of(w.lines.begin(), w.lines.end(), [](const std::string& line) { return line.empty(); })) {
    w.lines.clear();
  }
  TextLayout layout = Finish(std::move(w.lines), s, measure);
  layout.cut = true;
  return done(layout);
}

TextLayoutCache::Entry TextLayoutCache::Get(const TextLabel& label, const TextMeasure& measure) {
  const Vec2 box = label.GetElement().size;
  const float scale = BoxOnScreen(label.GetElement(), {}).scale;
  auto [it, added] = labels_.try_emplace(&label);
  Laid& laid = it->second;
  if (added || laid.text != label.GetText() || laid.fontSize != label.FontSize() || laid.box != box ||
      laid.scale != scale) {
    laid.text = label.GetText();
    laid.fontSize = label.FontSize();
    laid.box = box;
    laid.scale = scale;
    // A scrolled label shows a window onto its text: the lines wrap to its width but run as long as they
    // need.
    const float height = label.Scrolled() ? std::numeric_limits<float>::max() : box.y;
    const float least = scale > 0.0f ? kLeastTextSize / scale : 0.0f;
    TextLayout layout = LayOutText(laid.text, box.x, height, laid.fontSize, measure, least);
    ++layouts_;
    // The same lines at the same size (a new scale that did not reach the least size) need no new drawing.
    const bool same = !added && layout.lines == laid.layout.lines &&
                      layout.fontSize == laid.layout.fontSize && layout.cut == laid.layout.cut &&
                      layout.capped == laid.layout.capped;
    laid.layout = std::move(layout);
    if (!same) laid.version = layouts_;
    Report(label, laid);
  }
  return {laid.layout, laid.version};
}

void TextLayoutCache::Retain(const std::function<bool(const TextLabel*)>& keep) {
  std::erase_if(labels_, [&keep](const auto& entry) { return !keep(entry.first); });
}

void TextLayoutCache::Report(const TextLabel& label, Laid& laid) {
  const TextLayout& layout = laid.layout;
  if (laid.reported || (!layout.capped && !layout.cut)) return;
  laid.reported = true;
  std::string line = "the text of " + label.GetElement().Name();
  if (layout.capped) {
    line += " is " + std::to_string(laid.text.size()) + " bytes long: only its first " +
            std::to_string(kMaxDrawnTextBytes) + " are drawn";
  }
  if (layout.cut) {
    const auto whole = [](float v) { return std::to_string(std::lround(v)); };
    line += std::string(layout.capped ? "; it" : "") + " does not fit its " + whole(laid.box.x) + " x " +
            whole(laid.box.y) + " box at size " + whole(layout.fontSize) + " (asked " + whole(laid.fontSize) +
            ") and is cut: \"" + std::string(Utf8Prefix(laid.text, 60)) + "\"";
  }
  console_->Error(line);
}

}  // namespace vorlune
