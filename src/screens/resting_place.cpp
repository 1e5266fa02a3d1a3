/*
 * Finds the centre nearest to a wanted point where a box covers no control or title. Collect walks
 * the scene tree and lists the rectangles to avoid, already grown by the margin; FreePlaceFor then
 * tests the wanted point and, if that fails, a grid of centres against the list. The list is
 * rebuilt on each call, so the answer holds only for the scene as it stands.
 */
#include "screens/resting_place.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/components.h"
#include "platform/screen_geometry.h"
#include "screens/draw_list.h"
#include "screens/layout_parts.h"

namespace vorlune {

namespace {

// Kept between a pop-up and the screen's edges, and between it and what it keeps clear of.
constexpr float kMargin = 10.0f;
// Candidate places are this far apart.
constexpr float kStep = 10.0f;

struct Rect {
  float left, top, right, bottom;
  bool Meets(const Rect& o) const {
    // Strict comparisons: boxes that only share an edge don't meet.
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

Rect Of(const ScreenBox& box, float grow = 0.0f) {
  return {box.centre.x - box.half.x - grow, box.centre.y - box.half.y - grow,
          box.centre.x + box.half.x + grow, box.centre.y + box.half.y + grow};
}

// What a pop-up keeps clear of: every control, slider and toggle that can be seen, and every title.
void Collect(const Element& e, Visibility& seen, Vec2 screen, const Element& ignore, std::vector<Rect>& out) {
  // Returning here skips the children too, so a whole hidden or ignored subtree drops out.
  if (!ShownSelf(e) || &e == &ignore) return;
  const ScreenBox box = BoxOnScreen(e, screen);
  if (seen.Seen(e, box)) {
    const bool takesInput =
        e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
    const TextLabel* label = e.Get<TextLabel>();
    // Judged by the size after scaling; the half unit lets through a title that scaling leaves
    // slightly small.
    const bool title = label != nullptr && !label->GetText().empty() &&
                       label->FontSize() * box.scale >= layout::kTitleFont - 0.5f;
    if (takesInput) out.push_back(Of(box.AtLeast(kMinTouchSize * box.scale), kMargin));
    if (title) out.push_back(Of(box, kMargin));
  }
  for (const auto& child : e.Children())
    Collect(*child, seen, screen, ignore, out);
}

}  // namespace

std::optional<Vec2> FreePlaceFor(const Scene& scene, Vec2 screen, Vec2 size, const Element& ignore,
                                 Vec2 preferred) {
  std::vector<Rect> taken;
  Visibility seen(scene, screen);
  for (const auto& root : scene.Roots())
    Collect(*root, seen, screen, ignore, taken);

  const Vec2 half{size.x * 0.5f, size.y * 0.5f};
  const float left = kMargin + half.x, right = screen.x - kMargin - half.x;
  const float top = kMargin + half.y, bottom = screen.y - kMargin - half.y;
  // These bounds are for the centre. A box 1070 wide on a 1080 screen gives left 545 and right
  // 535, so it can't fit.
  if (left > right || top > bottom) return std::nullopt;
  const auto free = [&](Vec2 at) {
    const Rect place{at.x - half.x, at.y - half.y, at.x + half.x, at.y + half.y};
    return std::none_of(taken.begin(), taken.end(), [&](const Rect& r) { return r.Meets(place); });
  };
  // The preferred place itself when it is free, wherever it lies between the candidates.
  if (preferred.x >= left && preferred.x <= right && preferred.y >= top && preferred.y <= bottom &&
      free(preferred)) {
    return preferred;
  }
  std::optional<Vec2> best;
  float bestDistance = std::numeric_limits<float>::max();
  // Rounding down keeps the last candidate within bounds: a range of 665 gives nx 66 and 67
  // columns, the last 660 from the left bound.
  const auto nx = static_cast<int>(std::floor((right - left) / kStep));
  const auto ny = static_cast<int>(std::floor((bottom - top) / kStep));
  for (int i = 0; i <= nx; ++i) {
    const float x = left + kStep * static_cast<float>(i);
    for (int j = 0; j <= ny; ++j) {
      const float y = top + kStep * static_cast<float>(j);
      const float distance = std::hypot(x - preferred.x, y - preferred.y);
      // The cheap distance test spares most overlap checks once a near place is found. On a tie
      // the earlier candidate stays: the smaller x, then the smaller y.
      if (distance >= bestDistance || !free({x, y})) continue;
      best = Vec2{x, y};
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace vorlune
