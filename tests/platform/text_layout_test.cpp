// The text layout with a measure of fixed-width letters: each character is half the size wide, a line is
// the size high.
#include "platform/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

class FixedWidth : public TextMeasure {
 public:
  float Width(std::string_view text, float fontSize) const override {
    ++calls;
    float letters = 0;
    for (unsigned char c : text)
      letters += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
    return letters * 0.5f * fontSize;
  }
  float LineHeight(float fontSize) const override { return fontSize; }
  mutable long calls = 0;
};

TEST(TextLayout, WrapsAtSpacesThenShrinksThenCutsWithAnEllipsis) {
  const FixedWidth m;
  struct Case {
    const char* text;
    float width, height, size;
    std::vector<std::string> lines;
    float used;
    bool cut;
    float least = 0.0f;  // the least size it may shrink to
  };
  const Case cases[] = {
      // Fits as it is; a newline always breaks.
      {"one two", 100, 10, 10, {"one two"}, 10, false},
      {"one\ntwo", 100, 20, 10, {"one", "two"}, 10, false},
      {"one\n\ntwo\n\n", 100, 30, 10, {"one", "", "two"}, 10, false},
      // Wraps at the space, never inside a word.
      {"one two three", 40, 30, 10, {"one two", "three"}, 10, false},
      // One line only: shrinks to the largest whole size whose line fits (13 letters at 8 = 52 <= 55).
      {"one two three", 55, 10, 10, {"one two three"}, 8, false},
      // A long word shrinks rather than breaking.
      {"Counter-clockwise", 80, 10, 10, {"Counter-clockwise"}, 9, false},
      // A path wraps after a slash (one that no slash follows), and only where it must.
      {"/home/player/data/", 65, 20, 10, {"/home/player/", "data/"}, 10, false},
      {"/home/player/data/", 100, 20, 10, {"/home/player/data/"}, 10, false},
      {"see a/b", 20, 20, 10, {"see", "a/b"}, 10, false},
      {"ab://cd", 25, 20, 10, {"ab://", "cd"}, 10, false},
      {"ab://cd", 20, 20, 10, {"ab://", "cd"}, 8, false},
      // It shrinks no further than the least size it is given: what fits at 8 is cut at 9.
      {"one two three", 55, 10, 10, {"one two\xE2\x80\xA6"}, 9, true, 9},
      {"one two three", 55, 10, 10, {"one two three"}, 8, false, 7.5f},
      // Below the floor (60 %): cut at the floor with an ellipsis, trailing spaces dropped.
      {"one two three four", 30, 6, 10, {"one two\xE2\x80\xA6"}, 6, true},
      {"one two three four five six", 30, 12, 10, {"one two", "three fou\xE2\x80\xA6"}, 6, true},
      // A box lower than a line at the floor takes a smaller size; no room at all: no lines.
      {"abc", 100, 3, 10, {"abc"}, 3, true},
      {"abc", 100, 0, 10, {}, 0, true},
      {"abc", 0.2f, 10, 10, {}, 6, true},
      {"   ", 100, 10, 10, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLayout layout = LayOutText(c.text, c.width, c.height, c.size, m, c.least);
    EXPECT_EQ(layout.lines, c.lines);
    if (!c.lines.empty()) {
      EXPECT_EQ(layout.fontSize, c.used);
    }
    EXPECT_EQ(layout.cut, c.cut);
    EXPECT_LE(layout.width, c.width);
    EXPECT_LE(layout.height, c.height);
  }
}

TEST(TextLayout, AHugeTextIsCappedAtACharacterAndCostsNoMoreThanALongOne) {
  // 1.2 MB of two-byte letters with a space now and then.
  std::string huge;
  while (huge.size() < 1'200'000)
    huge += "\xC3\xA9\xC3\xA9\xC3\xA9 ";
  FixedWidth m;
  const TextLayout layout = LayOutText(huge, 960, 200, 40, m);
  EXPECT_TRUE(layout.capped);
  EXPECT_TRUE(layout.cut);
  EXPECT_LE(layout.width, 960.0f);
  EXPECT_LE(layout.height, 200.0f);
  // Bounded by the capped length, not the text's: a few thousand measurements.
  EXPECT_LT(m.calls, 20'000);

  // The cap never splits a letter.
  EXPECT_EQ(Utf8Prefix("a\xC3\xA9", 2), "a");
  EXPECT_EQ(Utf8Prefix("a\xC3\xA9", 3), "a\xC3\xA9");
  EXPECT_EQ(Utf8Prefix(huge, kMaxDrawnTextBytes).size() % 7 % 2, 0u);
}

TEST(TextLayoutCache, LaysOutAgainOnlyWhenTheTextSizeScaleOrBoxChangesAndReportsACutOncePerLabel) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& e = scene.AddRoot("tNotice");
  e.size = {100, 10};
  TextLabel& label = e.Add<TextLabel>("short", 10.0f);
  scene.Load();
  const FixedWidth m;
  TextLayoutCache cache(hp);

  e.scale = 4.0f;  // drawn at 40 on the screen: the least size is at 9 of the box's units
  const auto first = cache.Get(label, m).version;
  // A drawing matter (colour) lays out nothing; the scale does, since the least size follows it.
  label.SetColour({1, 0, 0, 1});
  EXPECT_EQ(cache.Get(label, m).version, first);
  EXPECT_EQ(cache.Layouts(), 1u);
  e.scale = 3.0f;  // laid out again, into the same line: nothing new to draw
  EXPECT_EQ(cache.Get(label, m).version, first);
  EXPECT_EQ(cache.Layouts(), 2u);
  e.scale = 4.0f;
  label.SetText("abcdefghijk abcdefghijk");  // one line of 23 letters fits at 8, not at the least size, 9
  EXPECT_EQ(cache.Get(label, m).layout.fontSize, 9.0f);
  EXPECT_TRUE(cache.Get(label, m).layout.cut);
  label.SetText("short");
  cache.Get(label, m);

  // Two texts too long for the box, one after the other: both cut, one console line.
  label.SetText("a text that is far too long for this box");
  EXPECT_TRUE(cache.Get(label, m).layout.cut);
  label.SetText("another text that is far too long for this box");
  EXPECT_TRUE(cache.Get(label, m).layout.cut);
  e.size = {1000, 10};
  EXPECT_FALSE(cache.Get(label, m).layout.cut);
  EXPECT_EQ(cache.Layouts(), 7u);
  const auto& lines = hp.trace.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("tNotice") != std::string::npos; }),
            1)
      << ::testing::PrintToString(lines);

  // A label that has left is forgotten.
  cache.Retain([](const TextLabel*) { return false; });
  EXPECT_NE(cache.Get(label, m).version, first);
  EXPECT_EQ(cache.Layouts(), 8u);
}

}  // namespace
}  // namespace vorlune
