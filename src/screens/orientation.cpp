#include "screens/orientation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "platform/components.h"
#include "screens/layout.h"

namespace vorlune {

namespace {

constexpr Vec2 kPortrait{kScreenWidth, kScreenHeight};
constexpr Vec2 kLandscape{kScreenHeight, kScreenWidth};
// Between the two screens' top (and bottom) edges.
constexpr float kEdgeShift = (kPortrait.y - kLandscape.y) * 0.5f;
// Across the top and bottom bands of a page, x is stretched by the ratio of the two screens' widths.
constexpr float kWidthRatio = kLandscape.x / kPortrait.x;

// The game screen: the board at the left, taking the height; beside it, one column centred at kSideX.
constexpr float kSideX = 520.0f;
constexpr float kSideWidth = 800.0f;
struct Spot {
  std::string_view name;
  Vec3 at;
  Vec2 size;  // {0, 0}: as built
};
constexpr Spot kGameScreenSpots[] = {
    {"board", {-420.0f, 0.0f, 0.0f}, {}},
    {"txtTitle", {kSideX, -330.0f, 0.0f}, {kSideWidth, 154.0f}},
    {"debugBadge", {240.0f, -480.0f, 0.0f}, {}},
    {"btnMenu", {880.0f, -470.0f, 0.0f}, {}},
    {"startMessage", {kSideX, -100.0f, 0.0f}, {kSideWidth, 200.0f}},
    {"tTurnHint", {kSideX, -100.0f, 0.0f}, {kSideWidth, 150.0f}},
    {"tGameMode", {kSideX, 150.0f, 0.0f}, {kSideWidth, 62.0f}},
    {"tLastScore", {kSideX, 250.0f, 0.0f}, {kSideWidth, 90.0f}},
    {"CelebrateBadge_SpawnParent", {kSideX, 300.0f, 0.0f}, {}},
};

// A page's bands: what sits this near its top or bottom edge stays at that edge (kBandMargin from it), at
// kBandScale.
constexpr float kBandEdge = 780.0f;
constexpr float kBandScale = 0.86f;
constexpr float kBandMargin = 20.0f;
// The page columns: the largest scale of their content, the least room between them and the screen's sides,
// and the gap kept below and above the bands.
constexpr float kMaxColumnScale = 1.0f;
constexpr float kColumnGap = 20.0f;
constexpr float kBandGap = 30.0f;
// A text this close above the next element is its heading.
constexpr float kHeadingGap = 40.0f;
// A dialog centred on a page is scaled down, if it must, to fit this height.
constexpr float kDialogHeight = 1040.0f;

bool IsFullScreen(Vec2 size) {
  return size.x == kPortrait.x && size.y == kPortrait.y;
}

struct Extent {
  float left, top, right, bottom;
  float Height() const { return bottom - top; }
};

// The box of an element and everything under it (shown or not), about its centre, before its own scale. The
// box of a backdrop as large as the screen under it (a dialog's, which follows the screen) is not counted,
// only what lies on it.
Extent OwnExtent(const Element& e, bool ownBox = true) {
  Extent r{-e.size.x * 0.5f, -e.size.y * 0.5f, e.size.x * 0.5f, e.size.y * 0.5f};
  if (!ownBox) r = {0.0f, 0.0f, 0.0f, 0.0f};
  for (const auto& child : e.Children()) {
    const Extent c = OwnExtent(*child, !IsFullScreen(child->size));
    r.left = std::min(r.left, child->position.x + child->scale * c.left);
    r.top = std::min(r.top, child->position.y + child->scale * c.top);
    r.right = std::max(r.right, child->position.x + child->scale * c.right);
    r.bottom = std::max(r.bottom, child->position.y + child->scale * c.bottom);
  }
  return r;
}

// Whether the element only shows bare text: a heading, a description, a value (no control under it, and no
// plate: a row of a list on a plate of its own is no heading).
bool TextOnly(const Element& e) {
  bool text = false, control = false;
  const auto visit = [&](const auto& self, const Element& at) -> void {
    text = text || at.Get<TextLabel>() != nullptr;
    control = control || at.Get<Control>() != nullptr || at.Get<Slider>() != nullptr ||
              at.Get<Toggle>() != nullptr || at.Get<Image>() != nullptr;
    for (const auto& child : at.Children())
      self(self, *child);
  };
  visit(visit, e);
  return text && !control;
}

// The same in the parent's units.
Extent PlacedExtent(const Element& e) {
  const Extent r = OwnExtent(e);
  return {e.position.x + e.scale * r.left, e.position.y + e.scale * r.top, e.position.x + e.scale * r.right,
          e.position.y + e.scale * r.bottom};
}

}  // namespace

Orientation OrientationOf(int windowWidth, int windowHeight) {
  return windowWidth > windowHeight ? Orientation::Landscape : Orientation::Portrait;
}

Vec2 LogicalScreenSize(Orientation orientation) {
  return orientation == Orientation::Landscape ? kLandscape : kPortrait;
}

void ScreenArrangement::Apply(Orientation orientation) {
  if (orientation == current_) return;
  if (orientation == Orientation::Landscape) {
    ToLandscape();
  } else {
    RestorePortrait();
  }
  current_ = orientation;
}

void ScreenArrangement::Keep(Element& element) {
  for (const Placement& p : portrait_) {
    if (p.element == &element) return;
  }
  portrait_.push_back({&element, element.position, element.size, element.scale});
}

void ScreenArrangement::ToLandscape() {
  if (Element* screen = scene_->FindByName("gameScreen")) ArrangeGameScreen(*screen);
  // Whatever covers the whole screen covers the landscape one.
  scene_->Walk([this](Element& e) {
    if (IsFullScreen(e.size)) {
      Keep(e);
      e.size = kLandscape;
    }
  });
}

void ScreenArrangement::ArrangeGameScreen(Element& screen) {
  for (const auto& child : screen.Children()) {
    Element& e = *child;
    if (IsFullScreen(e.size)) {
      ArrangePage(e);
      continue;
    }
    const auto spot = std::find_if(std::begin(kGameScreenSpots), std::end(kGameScreenSpots),
                                   [&e](const Spot& s) { return s.name == e.Name(); });
    Keep(e);
    if (spot != std::end(kGameScreenSpots)) {
      e.position = spot->at;
      if (spot->size.x > 0.0f) e.size = spot->size;
    } else if (std::abs(e.position.y) + e.size.y * e.scale * 0.5f > kLandscape.y * 0.5f) {
      // An element the arrangement does not know keeps its distance from the nearer edge.
      e.position.y += e.position.y < 0.0f ? kEdgeShift : -kEdgeShift;
    }
  }
}

void ScreenArrangement::CoverScreen(Element& element, float scale) {
  // A centred backdrop as large as the portrait page (a dialog's) covers the whole landscape screen too, so
  // that nothing behind the scaled dialog shows beside it.
  const Vec2 screen = LogicalScreenSize(Orientation::Landscape);
  for (const auto& child : element.Children()) {
    Element& c = *child;
    const float s = scale * c.scale;
    if (c.position.x == 0.0f && c.position.y == 0.0f && IsFullScreen(c.size) && s > 0.0f) {
      Keep(c);
      c.size = {screen.x / s, screen.y / s};
    }
    CoverScreen(c, s);
  }
}

void ScreenArrangement::ArrangePage(Element& page) {
  struct Item {
    Element* element;
    Extent extent;  // portrait, in the page's units
  };
  std::vector<Item> body;
  float bodyTop = -kLandscape.y * 0.5f, bodyBottom = kLandscape.y * 0.5f;
  for (const auto& child : page.Children()) {
    Element& e = *child;
    if (IsFullScreen(e.size)) continue;  // a layer of the page: its size follows the screen
    Keep(e);
    const float y = e.position.y;
    if (y <= -kBandEdge || y >= kBandEdge) {
      // The top and bottom bands, at their scale, spread across the width and set close to their edge.
      e.position = {e.position.x * kWidthRatio, 0.0f, e.position.z};
      e.scale *= kBandScale;
      const Extent at = PlacedExtent(e);
      if (y < 0.0f) {
        e.position.y = -kLandscape.y * 0.5f + kBandMargin - at.top;
        bodyTop = std::max(bodyTop, PlacedExtent(e).bottom);
      } else {
        e.position.y = kLandscape.y * 0.5f - kBandMargin - at.bottom;
        bodyBottom = std::min(bodyBottom, PlacedExtent(e).top);
      }
    } else if (e.position.x == 0.0f && y == 0.0f) {
      // A dialog over the page: stays centred, at a size that fits the height.
      const float height = PlacedExtent(e).Height();
      if (height > kDialogHeight) e.scale *= kDialogHeight / height;
      CoverScreen(e, e.scale);
    } else {
      body.push_back({&e, PlacedExtent(e)});
    }
  }
  if (body.empty()) return;
  bodyTop += kBandGap;
  bodyBottom -= kBandGap;

  // Two columns, split where nothing spans the cut, as even in height as can be.
  std::sort(body.begin(), body.end(),
            [](const Item& a, const Item& b) { return a.extent.top < b.extent.top; });
  const std::size_t n = body.size();
  std::vector<float> prefixBottom(n), suffixTop(n), suffixBottom(n);
  for (std::size_t i = 0; i < n; ++i)
    prefixBottom[i] = std::max(i > 0 ? prefixBottom[i - 1] : body[i].extent.bottom, body[i].extent.bottom);
  for (std::size_t i = n; i-- > 0;) {
    suffixTop[i] = body[i].extent.top;
    suffixBottom[i] =
        std::max(i + 1 < n ? suffixBottom[i + 1] : body[i].extent.bottom, body[i].extent.bottom);
  }
  std::size_t split = n;  // the first item of the right column; n: one column
  float best = std::numeric_limits<float>::max();
  std::size_t lowest = 0;  // of the items above the cut, the one that reaches furthest down
  for (std::size_t i = 1; i < n; ++i) {
    if (body[i - 1].extent.bottom >= body[lowest].extent.bottom) lowest = i - 1;
    if (prefixBottom[i - 1] > suffixTop[i]) continue;
    // A heading stays with what it heads.
    if (TextOnly(*body[lowest].element) && suffixTop[i] - prefixBottom[i - 1] < kHeadingGap) continue;
    const float tallest =
        std::max(prefixBottom[i - 1] - body[0].extent.top, suffixBottom[i] - body[i].extent.top);
    if (tallest < best) {
      best = tallest;
      split = i;
    }
  }

  // Each column as large as the room between the bands lets it be, up to its portrait size; where together
  // they would be wider than the screen, the larger is narrowed first, down to a scale both share. The space
  // left over goes evenly before, between and after them.
  struct Column {
    std::size_t from, to;
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;  // portrait, in the page's units
    float scale = 1.0f;
    float x = 0.0f;  // where its left edge goes
  };
  std::vector<Column> columns;
  columns.push_back({0, split});
  if (split < n) columns.push_back({split, n});
  const float room = std::max(bodyBottom - bodyTop, 1.0f);
  float wide = 0.0f;
  for (Column& c : columns) {
    float left = std::numeric_limits<float>::max(), right = -left;
    for (std::size_t i = c.from; i < c.to; ++i) {
      left = std::min(left, body[i].extent.left);
      right = std::max(right, body[i].extent.right);
    }
    c.left = left;
    c.top = body[c.from].extent.top;
    c.width = right - left;
    c.height = (c.to == n ? suffixBottom[c.from] : prefixBottom[c.to - 1]) - c.top;
    c.scale = c.height > 0.0f ? std::min(kMaxColumnScale, room / c.height) : kMaxColumnScale;
    wide += c.scale * c.width;
  }
  const float gaps = kColumnGap * static_cast<float>(columns.size() + 1);
  if (wide + gaps > kLandscape.x) {
    // The largest scale `cap` at which the columns, none above it, are as wide as the screen leaves.
    std::vector<const Column*> bySize;
    bySize.reserve(columns.size());
    for (const Column& c : columns)
      bySize.push_back(&c);
    std::sort(bySize.begin(), bySize.end(),
              [](const Column* a, const Column* b) { return a->scale < b->scale; });
    float left = kLandscape.x - gaps, rest = 0.0f;
    for (const Column* c : bySize)
      rest += c->width;
    float cap = 0.0f;
    for (const Column* c : bySize) {
      cap = rest > 0.0f ? left / rest : c->scale;
      if (c->scale >= cap) break;
      left -= c->scale * c->width;  // narrow enough already: it keeps its scale
      rest -= c->width;
    }
    wide = 0.0f;
    for (Column& c : columns) {
      c.scale = std::min(c.scale, cap);
      wide += c.scale * c.width;
    }
  }
  const float space = (kLandscape.x - wide) / static_cast<float>(columns.size() + 1);
  float x = -kLandscape.x * 0.5f + space;
  float tallest = 0.0f;
  for (Column& c : columns) {
    c.x = x;
    x += c.scale * c.width + space;
    tallest = std::max(tallest, c.scale * c.height);
  }
  // The columns start level, the taller centred in the room between the bands.
  const float top = (bodyTop + bodyBottom) * 0.5f - tallest * 0.5f;
  for (const Column& c : columns) {
    for (std::size_t i = c.from; i < c.to; ++i) {
      Element& e = *body[i].element;
      e.position = {c.x + c.scale * (e.position.x - c.left), top + c.scale * (e.position.y - c.top),
                    e.position.z};
      e.scale *= c.scale;
    }
  }
}

void ScreenArrangement::RestorePortrait() {
  std::unordered_set<const Element*> alive;
  scene_->Walk([&alive](Element& e) { alive.insert(&e); });
  for (auto it = portrait_.rbegin(); it != portrait_.rend(); ++it) {
    if (alive.count(it->element) == 0) continue;
    it->element->position = it->position;
    it->element->size = it->size;
    it->element->scale = it->scale;
  }
  portrait_.clear();
}

}  // namespace vorlune
