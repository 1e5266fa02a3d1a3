#include "screens/draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "screens/navigation.h"

namespace vorlune {

namespace {

constexpr Colour kTrack{0.30f, 0.30f, 0.38f, 1.0f};
constexpr Colour kAccent{0.86f, 0.86f, 0.95f, 1.0f};
constexpr float kPressedHaloAlpha = 0.25f;
constexpr Colour kGlow{1.0f, 1.0f, 1.0f, 0.9f};

// Visits parents before children, as Walk does, and overwrites the result on each match, so the
// cover drawn last wins. Anything beneath a disabled slider or toggle is passed over: its fill is
// drawn at reduced alpha, so what lies behind would show through even if its own colour is opaque.
void FindCover(const Element& e, Vec2 screen, bool dimmed, const Element*& cover) {
  if (!ShownSelf(e)) return;
  if (!dimmed && CoversScreen(e, screen)) cover = &e;
  dimmed = dimmed || DimsSubtree(e);
  for (const auto& child : e.Children())
    FindCover(*child, screen, dimmed, cover);
}

// The first navigator in tree order under an active element, without walking on past it.
const KeyNavigator* FirstNavigator(const Element& e) {
  if (!e.ActiveSelf()) return nullptr;
  if (const KeyNavigator* keys = e.Get<KeyNavigator>()) return keys;
  for (const auto& child : e.Children()) {
    if (const KeyNavigator* keys = FirstNavigator(*child)) return keys;
  }
  return nullptr;
}

}  // namespace

bool ShownSelf(const Element& e) {
  return e.ActiveSelf() && !e.PendingRemoval();
}

// Only a plain rectangle qualifies, since the other shapes leave corners open. Edges are
// inclusive: on a 1080 x 1920 screen, centre (540, 960) with half extents (540, 960) spans exactly
// 0 to 1080 and 0 to 1920 and counts as covering.
bool CoversScreen(const Element& e, Vec2 screen) {
  const Image* image = e.Get<Image>();
  if (image == nullptr || image->GetShape() != Image::Shape::Rectangle || image->GetColour().a < 1.0f)
    return false;
  const ScreenBox box = BoxOnScreen(e, screen);
  return box.centre.x - box.half.x <= 0.0f && box.centre.y - box.half.y <= 0.0f &&
         box.centre.x + box.half.x >= screen.x && box.centre.y + box.half.y >= screen.y;
}

bool DimsSubtree(const Element& e) {
  const Slider* slider = e.Get<Slider>();
  const Toggle* toggle = e.Get<Toggle>();
  return (slider != nullptr && !slider->Interactable()) || (toggle != nullptr && !toggle->Interactable());
}

const Element* FocusedElement(const Scene& scene) {
  for (const auto& root : scene.Roots()) {
    if (const KeyNavigator* keys = FirstNavigator(*root)) return keys->Focused();
  }
  return nullptr;
}

Visibility::Visibility(const Scene& scene, Vec2 screen) : screen_(screen) {
  for (const auto& root : scene.Roots())
    FindCover(*root, screen, false, cover_);
  // With no cover there is nothing to wait for, so elements count as reached from the start.
  reached_ = cover_ == nullptr;
}

// The cover must be an element that the coming walk will meet; otherwise reached_ stays false and
// no element is seen.
Visibility::Visibility(const Element* cover, Vec2 screen)
    : cover_(cover), reached_(cover == nullptr), screen_(screen) {}

bool OnScreen(const ScreenBox& box, Vec2 screen) {
  if (box.scale == 0.0f) return false;
  const ScreenBox drawn = box.AtLeast(kMinTouchSize * box.scale);
  // The comparisons are strict, so a drawn box that merely touches an edge is off the screen:
  // centre x -50 with half width 50 ends at 0 and fails.
  return drawn.centre.x + drawn.half.x > 0.0f && drawn.centre.x - drawn.half.x < screen.x &&
         drawn.centre.y + drawn.half.y > 0.0f && drawn.centre.y - drawn.half.y < screen.y;
}

// Asking changes the state: from the cover onwards, the cover included, elements count as reached.
// Call it once for each shown element in drawing order, because skipping the cover would hide all
// that follows.
bool Visibility::Seen(const Element& e, const ScreenBox& box) {
  if (&e == cover_) reached_ = true;
  return reached_ && OnScreen(box, screen_);
}

void DrawList::Build(const Scene& scene, Vec2 screen) {
  const Visibility seen(scene, screen);
  Build(scene, screen, seen.Cover(), FocusedElement(scene));
}

// Replaces the previous items. Text items point at the scene's own labels, so the list must not be
// used after those labels are gone.
void DrawList::Build(const Scene& scene, Vec2 screen, const Element* cover, const Element* focus) {
  items_.clear();
  screen_ = screen;
  cover_ = cover;
  focus_ = focus;
  // A fresh object for this walk, because Seen moves it forward and it cannot be rewound.
  Visibility seen(cover, screen);
  for (const auto& root : scene.Roots())
    Walk(*root, seen, 1.0f);
  if (focus != nullptr) AddFocusRing(BoxOnScreen(*focus, screen));
}

void DrawList::Walk(const Element& e, Visibility& seen, float dim) {
  if (!ShownSelf(e)) return;
  const ScreenBox box = BoxOnScreen(e, screen_);
  const Slider* slider = e.Get<Slider>();
  const Toggle* toggle = e.Get<Toggle>();
  // A disabled slider or toggle draws itself dimmed; its face and everything on it (captions, names) dim
  // alike, so that it looks disabled as a whole.
  const float own = DimsSubtree(e) ? dim * kDisabledAlpha : dim;
  if (seen.Seen(e, box)) {
    if (const Image* image = e.Get<Image>()) {
      if (e.Get<LitLook>() != nullptr) AddGlow(e, *image, box, own);
      Fill(image->GetShape(), box.centre, box.half, image->GetColour(), own);
    }
    if (slider != nullptr) AddSlider(*slider, box, dim);
    if (toggle != nullptr) AddToggle(*toggle, box, dim);
    if (const TextLabel* label = e.Get<TextLabel>()) {
      DrawItem item;
      item.kind = DrawItem::Kind::Text;
      item.label = label;
      item.box = box;
      item.dim = own;
      items_.push_back(item);
    }
  }
  for (const auto& child : e.Children())
    Walk(*child, seen, own);
}

// Multiplies the dimming into the colour's alpha, so 0.5 at a factor of 0.4 is stored as 0.2.
// Fully transparent or empty shapes add no item, which lets callers pass them unchecked, such as
// the filled part of a track when it has no length.
void DrawList::Fill(Image::Shape shape, Vec2 centre, Vec2 half, const Colour& shown, float dim) {
  const Colour colour = shown.WithAlpha(shown.a * dim);
  if (colour.a <= 0.0f || half.x <= 0.0f || half.y <= 0.0f) return;
  DrawItem item;
  item.shape = shape;
  item.centre = centre;
  item.half = half;
  item.colour = colour;
  items_.push_back(item);
}

void DrawList::AddSlider(const Slider& slider, const ScreenBox& box, float dim) {
  const SliderOnScreen shape = SliderOnScreen::Of(box);
  // The box grown to the least touch size, scaled with the element; the track's thickness and the
  // halo's limit are taken from it.
  const ScreenBox touch = box.AtLeast(kMinTouchSize * box.scale);
  const float alpha = slider.Interactable() ? 1.0f : kDisabledAlpha;
  const float t = slider.Fraction();
  const float knob = shape.track.knobRadius;
  const Vec2 knobAt = shape.KnobCentre(box, t);
  // The track runs between the knob's two extreme centres; the filled part from the start to the knob.
  const float thick = 0.18f * (shape.horizontal ? touch.half.y : touch.half.x);
  const float from = shape.track.start, to = shape.track.end;
  // Turns two positions along the slider's axis into a centre and half extents, for either
  // orientation: 100 and 500 give the middle 300 and half length 200. The order of the two does
  // not matter, so a track whose end coordinate is below its start works too.
  const auto span = [&](float a, float b) {
    const float mid = 0.5f * (a + b), half = 0.5f * std::abs(b - a);
    return shape.horizontal ? std::pair{Vec2{mid, box.centre.y}, Vec2{half, thick}}
                            : std::pair{Vec2{box.centre.x, mid}, Vec2{thick, half}};
  };
  if (!slider.trackColours.empty()) {
    // A colour scale: thin strips blended between the stops, thicker than a plain track so it reads.
    const auto& stops = slider.trackColours;
    constexpr int kStrips = 48;
    const float scaleThick = 2.2f * thick;
    for (int i = 0; i < kStrips; ++i) {
      // Colour is sampled at the strip's middle. With three stops, strip 24 has u = 24.5 / 48,
      // about 0.51, so at is about 1.02: k is 1 and the blend lies 2% of the way from stop 1 to
      // stop 2. A single stop gives at = 0, and the clamped indices both name it.
      const float u = (static_cast<float>(i) + 0.5f) / kStrips;
      const float at = u * static_cast<float>(stops.size() - 1);
      const auto k = std::min(static_cast<std::size_t>(at), stops.size() - 1);
      const Colour c = Lerp(stops[k], stops[std::min(k + 1, stops.size() - 1)], at - static_cast<float>(k));
      auto [centre, half] = span(from + (to - from) * static_cast<float>(i) / kStrips,
                                 from + (to - from) * static_cast<float>(i + 1) / kStrips);
      (shape.horizontal ? half.y : half.x) = scaleThick;
      // Strips overlap by a pixel or so, so that no seam shows between them.
      (shape.horizontal ? half.x : half.y) += 1.5f;
      Fill(Image::Shape::Rectangle, centre, half, c.WithAlpha(alpha), dim);
    }
  } else {
    const auto [trackCentre, trackHalf] = span(from, to);
    Fill(Image::Shape::RoundedRectangle, trackCentre, trackHalf, kTrack.WithAlpha(alpha), dim);
    const float at = shape.track.KnobAt(t);
    const auto [fillCentre, fillHalf] = span(from, at);
    Fill(Image::Shape::RoundedRectangle, fillCentre, fillHalf, kAccent.WithAlpha(alpha), dim);
  }
  if (slider.Held()) {
    // Held: a larger, white knob in a halo that stays inside the slider's touch area.
    const float halo = std::min(1.4f * knob, shape.horizontal ? touch.half.y : touch.half.x);
    // The halo goes in before the knob, so that the knob is painted over it.
    Fill(Image::Shape::Circle, knobAt, {halo, halo}, kAccent.WithAlpha(kPressedHaloAlpha), dim);
    const float held = kHeldKnobScale * knob;
    Fill(Image::Shape::Circle, knobAt, {held, held}, Colour{1, 1, 1, 1}, dim);
  } else {
    Fill(Image::Shape::Circle, knobAt, {knob, knob}, kAccent.WithAlpha(alpha), dim);
  }
}

void DrawList::AddToggle(const Toggle& toggle, const ScreenBox& box, float dim) {
  // The whole touch area lights up while on, under the toggle's caption; a faint plate marks it while off.
  const ScreenBox touch = box.AtLeast(kMinTouchSize * box.scale);
  const float alpha = toggle.Interactable() ? 1.0f : kDisabledAlpha;
  // Held, it lights up further, on or off.
  const float plateAlpha = toggle.Held() ? (toggle.IsOn() ? 0.5f : 0.25f) : (toggle.IsOn() ? 0.3f : 0.07f);
  // An enabled toggle that is on gets 0.3; a disabled one gets 0.3 * 0.4 = 0.12, which Fill then
  // multiplies by the dimming inherited from above.
  Fill(Image::Shape::RoundedRectangle, touch.centre, touch.half, kAccent.WithAlpha(plateAlpha * alpha), dim);
}

void DrawList::AddGlow(const Element& e, const Image& face, const ScreenBox& box, float dim) {
  // The lit face of a colour too light to stand apart from it by itself: a white band just outside the face,
  // drawn under it, a fiftieth of its shorter side wide (half the gap between neighbouring buttons).
  const Element* parent = e.Parent();
  const Image* rest = parent != nullptr ? parent->Get<Image>() : nullptr;
  if (rest == nullptr || !LitGlows(rest->GetColour())) return;
  const float width = kGlowRatio * 2.0f * std::min(box.half.x, box.half.y);
  Fill(face.GetShape(), box.centre, {box.half.x + width, box.half.y + width},
       kGlow.WithAlpha(kGlow.a * face.GetColour().a), dim);
}

void DrawList::AddFocusRing(const ScreenBox& box) {
  // A frame a little outside the element's box, kept on the screen, drawn over everything; sky blue, unlike
  // the yellow that marks chosen settings and the selected mode.
  constexpr float kGap = 10.0f, kWidth = 8.0f;
  constexpr Colour kRing{0.3f, 0.85f, 1.0f, 1.0f};
  const float reach = kGap + kWidth;
  // Each side lies 18 units outside the box unless the screen's edge is nearer: a box starting at
  // x = 440 puts the frame's left at 422, one starting at x = 4 puts it at 0.
  const float left = std::max(0.0f, box.centre.x - box.half.x - reach);
  const float right = std::min(screen_.x, box.centre.x + box.half.x + reach);
  const float top = std::max(0.0f, box.centre.y - box.half.y - reach);
  const float bottom = std::min(screen_.y, box.centre.y + box.half.y + reach);
  // Opposite bars need 8 units each, so a frame under 16 either way is dropped. This also catches
  // an element far enough outside the screen that clamping leaves right less than left.
  if (right - left < 2 * kWidth || bottom - top < 2 * kWidth) return;
  const float midX = (left + right) / 2, midY = (top + bottom) / 2;
  const float halfW = (right - left) / 2, halfH = (bottom - top) / 2, t = kWidth / 2;
  // The bars lie inside the frame's outer edges, the top one from top to top + 8. They overlap at
  // the corners, which does not show because the ring's colour is opaque.
  const std::array<std::pair<Vec2, Vec2>, 4> bars{{
      {{midX, top + t}, {halfW, t}},     // top
      {{midX, bottom - t}, {halfW, t}},  // bottom
      {{left + t, midY}, {t, halfH}},    // left
      {{right - t, midY}, {t, halfH}},   // right
  }};
  for (const auto& [centre, half] : bars)
    Fill(Image::Shape::Rectangle, centre, half, kRing, 1.0f);
}

}  // namespace vorlune
