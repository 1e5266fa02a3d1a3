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
    {"tLastScore", {kSideX, 250.0f, 0.0f}, {kSideWidth, 90.0f}},
    {"CelebrateBadge_SpawnParent", {kSideX, 300.0f, 0.0f}, {}},
};

// How much lower than at the portrait screen's top the pop-ups rest, clear of the menu opener.
constexpr float kPopupDrop = 75.0f;

// A page's bands: what sits this near its top or bottom edge stays at that edge, at the columns' largest
// scale.
constexpr float kBandEdge = 780.0f;
// The page columns: their centres, the largest scale of their content and the gap kept around the bands.
constexpr float kColumnX = 480.0f;
constexpr float kColumnScale = 0.86f;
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

// The box of an element and everything under it (shown or not), about its centre, before its own scale.
Extent OwnExtent(const Element& e) {
  Extent r{-e.size.x * 0.5f, -e.size.y * 0.5f, e.size.x * 0.5f, e.size.y * 0.5f};
  for (const auto& child : e.Children()) {
    const Extent c = OwnExtent(*child);
    r.left = std::min(r.left, child->position.x + child->scale * c.left);
    r.top = std::min(r.top, child->position.y + child->scale * c.top);
    r.right = std::max(r.right, child->position.x + child->scale * c.right);
    r.bottom = std::max(r.bottom, child->position.y + child->scale * c.bottom);
  }
  return r;
}

// Whether the element only shows text: a heading, a description, a value (no control under it).
bool TextOnly(const Element& e) {
  bool text = false, control = false;
  const auto visit = [&](const auto& self, const Element& at) -> void {
    text = text || at.Get<TextLabel>() != nullptr;
    control =
        control || at.Get<Control>() != nullptr || at.Get<Slider>() != nullptr || at.Get<Toggle>() != nullptr;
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
  // The achievement pop-ups rest in the column beside the board, over the title and below the menu opener,
  // and come in from beyond the screen's right edge.
  if (Element* popups = scene_->FindByName("localAchievementParent")) {
    Keep(*popups);
    popups->position = {popups->position.x + kSideX, popups->position.y + kEdgeShift + kPopupDrop,
                        popups->position.z};
  }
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
      // The top and bottom bands: as far from their edge as in portrait, spread across the width.
      const float shift = y < 0.0f ? kEdgeShift : -kEdgeShift;
      e.position = {e.position.x * kWidthRatio, y + shift, e.position.z};
      e.scale *= kColumnScale;
      const Extent placed = PlacedExtent(e);
      if (y < 0.0f) {
        bodyTop = std::max(bodyTop, placed.bottom);
      } else {
        bodyBottom = std::min(bodyBottom, placed.top);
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

  struct Column {
    std::size_t from, to;
    float x, top, height;
  };
  std::vector<Column> columns;
  if (split == n) {
    columns.push_back({0, n, 0.0f, body[0].extent.top, prefixBottom[n - 1] - body[0].extent.top});
  } else {
    columns.push_back(
        {0, split, -kColumnX, body[0].extent.top, prefixBottom[split - 1] - body[0].extent.top});
    columns.push_back(
        {split, n, kColumnX, body[split].extent.top, suffixBottom[split] - body[split].extent.top});
  }
  float tallest = 0.0f;
  for (const Column& c : columns)
    tallest = std::max(tallest, c.height);
  const float room = std::max(bodyBottom - bodyTop, 1.0f);
  const float k = tallest > 0.0f ? std::min(kColumnScale, room / tallest) : kColumnScale;
  // The columns start level, the taller centred in the room between the bands.
  const float top = (bodyTop + bodyBottom) * 0.5f - k * tallest * 0.5f;
  for (const Column& c : columns) {
    for (std::size_t i = c.from; i < c.to; ++i) {
      Element& e = *body[i].element;
      e.position = {c.x + k * e.position.x, top + k * (e.position.y - c.top), e.position.z};
      e.scale *= k;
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
