// What a frame shows, as a list of plain fills and texts in logical screen units that every front end draws
// in order: the one walk of the screen tree that decides what is seen and how it looks.
//
// Elements are walked in tree order (parents before children, siblings in order), skipping inactive subtrees,
// what a full-screen layer hides and what lies outside the screen. Each element gives its image as a filled
// shape, then its slider or toggle as shapes, then its text label; the ring around the element that has the
// keys' focus comes last, over everything. A disabled slider or toggle is dimmed together with all that lies
// on it: the fills carry their final colour, a text the dimming that its colour gets. A lit look (LitLook) of
// a colour too light to stand apart from its lit look alone has a white glow drawn just under it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/scene.h"
#include "platform/screen_geometry.h"

namespace vorlune {

// Opacity of a disabled slider or toggle and all that lies on it.
inline constexpr float kDisabledAlpha = 0.4f;
// The glow around a lit look that needs one (LitGlows): its width, as a share of the face's shorter side.
inline constexpr float kGlowRatio = 0.02f;

// Whether the element's own flag shows it (its parents aside) and it is not being removed.
bool ShownSelf(const Element& e);
// An element that hides all that is drawn before it: an opaque rectangle over the whole screen (a screen or
// the menu laid over the board).
bool CoversScreen(const Element& e, Vec2 screen);
// A disabled slider or toggle: it and everything on it are drawn dimmed.
bool DimsSubtree(const Element& e);
// Whether what an element with this box draws itself reaches into the screen (sliders and toggles draw over
// their whole touch area, which may be larger than the box); nothing does at a scale of zero.
bool OnScreen(const ScreenBox& box, Vec2 screen);
// The element the keys' focus is on, or nullptr.
const Element* FocusedElement(const Scene& scene);

// Which elements can be seen, asked in drawing order: none drawn before the last opaque rectangle that fills
// the whole screen, and none that lies wholly outside the screen.
class Visibility {
 public:
  Visibility(const Scene& scene, Vec2 screen);
  // With the cover already known (none: everything on the screen is seen).
  Visibility(const Element* cover, Vec2 screen);
  // Whether what the element draws itself (not its children) can be seen.
  bool Seen(const Element& e, const ScreenBox& box);
  const Element* Cover() const { return cover_; }

 private:
  const Element* cover_ = nullptr;
  bool reached_ = true;
  Vec2 screen_;
};

struct DrawItem {
  enum class Kind : unsigned char { Fill, Text };
  Kind kind = Kind::Fill;
  // Fill: a shape of these half extents about a centre, in its final colour.
  Image::Shape shape = Image::Shape::Rectangle;
  Vec2 centre;
  Vec2 half;
  Colour colour;
  // Text: the label, its element's box, and the factor its colour's alpha is drawn with.
  const TextLabel* label = nullptr;
  ScreenBox box;
  float dim = 1.0f;
};

class DrawList {
 public:
  // Walks the scene on a logical screen of this size; with a cover already known (from the same scene as it
  // is now), the walk that finds it is saved.
  void Build(const Scene& scene, Vec2 screen);
  void Build(const Scene& scene, Vec2 screen, const Element* cover, const Element* focus);

  const std::vector<DrawItem>& Items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  // The element hiding everything drawn before it, and the focused element (nullptr: none).
  const Element* Cover() const { return cover_; }
  const Element* Focus() const { return focus_; }

 private:
  void Walk(const Element& e, Visibility& seen, float dim);
  void Fill(Image::Shape shape, Vec2 centre, Vec2 half, const Colour& colour, float dim);
  void AddSlider(const Slider& slider, const ScreenBox& box, float dim);
  void AddToggle(const Toggle& toggle, const ScreenBox& box, float dim);
  void AddGlow(const Element& e, const Image& face, const ScreenBox& box, float dim);
  void AddFocusRing(const ScreenBox& box);

  std::vector<DrawItem> items_;
  Vec2 screen_;
  const Element* cover_ = nullptr;
  const Element* focus_ = nullptr;
};

}  // namespace vorlune
