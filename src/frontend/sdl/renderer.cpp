#include "frontend/sdl/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/shapes.h"
#include "screens/decorations.h"

namespace vorlune {

namespace {

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const Colour& c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// FNV-1a over the bytes of plain values.
class Hasher {
 public:
  template <typename T>
  requires(!std::is_pointer_v<T>) void Add(const T& value) { AddBytes(&value, sizeof value); }
  // A pointer adds the address: which element it is, not what the element holds.
  void Add(const void* identity) { Add(reinterpret_cast<std::uintptr_t>(identity)); }
  void Add(const std::string& text) {
    Add(text.size());
    AddBytes(text.data(), text.size());
  }
  void Add(const Colour& c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  void AddBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
      hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
  }
  std::uint64_t hash_ = 14695981039346656037ull;
};

void DigestOwn(const Element& e, Hasher& h) {
  h.Add(&e);
  h.Add(e.position.x);
  h.Add(e.position.y);
  h.Add(e.size.x);
  h.Add(e.size.y);
  h.Add(e.scale);
  if (const Image* image = e.Get<Image>()) {
    h.Add(image->GetColour());
    h.Add(image->GetShape());
  }
  if (const Slider* slider = e.Get<Slider>()) {
    h.Add(slider->Value());
    h.Add(slider->Min());
    h.Add(slider->Max());
    h.Add(slider->Interactable());
    h.Add(slider->Held());
    h.Add(slider->GetTravel());
    for (const Colour& c : slider->trackColours)
      h.Add(c);
  }
  if (const Toggle* toggle = e.Get<Toggle>()) {
    h.Add(toggle->IsOn());
    h.Add(toggle->Interactable());
    h.Add(toggle->Held());
  }
  if (const TextLabel* label = e.Get<TextLabel>()) {
    h.Add(label->GetText());
    h.Add(label->GetColour());
    h.Add(label->FontSize());
    h.Add(label->Scrolled());
    h.Add(label->ScrollFraction());
    if (const auto& g = label->GetGradient()) {
      h.Add(g->topLeft);
      h.Add(g->topRight);
      h.Add(g->bottomLeft);
      h.Add(g->bottomRight);
    }
  }
  h.Add(e.Children().size());
}

// The pixels an element's own drawing may touch: its box (sliders and toggles: their touch area), a pixel
// more on every side for edges that round outwards.
SDL_Rect PlaceOf(const ScreenBox& box, const Letterbox& letterbox) {
  const ScreenBox drawn = box.AtLeast(kMinTouchSize * box.scale);
  const Vec2 a = letterbox.ToPixels({drawn.centre.x - drawn.half.x, drawn.centre.y - drawn.half.y});
  const Vec2 b = letterbox.ToPixels({drawn.centre.x + drawn.half.x, drawn.centre.y + drawn.half.y});
  const int left = static_cast<int>(std::floor(a.x)) - 2, top = static_cast<int>(std::floor(a.y)) - 2;
  const int right = static_cast<int>(std::ceil(b.x)) + 2, bottom = static_cast<int>(std::ceil(b.y)) + 2;
  return {left, top, right - left, bottom - top};
}

// Moves on its own on the fixed tick, slowly enough to be shown at 25 frames a second.
constexpr double kDecorationPeriod_sec = 0.04;

bool Decorated(const Element& e) {
  return e.Get<ColorsFlow>() != nullptr || e.Get<AnimateText>() != nullptr ||
         e.Get<ColorsFlowImage>() != nullptr;
}

// Every shown element in drawing order; the first key navigator on the way.
void CollectTree(const Element& e, Vec2 screen, const Letterbox& letterbox, float dim,
                 std::vector<SdlRenderer::Collected>& out, const KeyNavigator*& keys) {
  if (!ShownSelf(e)) return;
  if (keys == nullptr) keys = e.Get<KeyNavigator>();
  const ScreenBox box = BoxOnScreen(e, screen);
  const float own = DimsSubtree(e) ? dim * kDisabledAlpha : dim;
  Hasher h;
  DigestOwn(e, h);
  h.Add(dim);
  out.push_back({{&e, h.Value(), PlaceOf(box, letterbox)},
                 dim == 1.0f && CoversScreen(e, screen),
                 OnScreen(box, screen)});
  for (const auto& child : e.Children())
    CollectTree(*child, screen, letterbox, own, out, keys);
}

}  // namespace

SdlRenderer::SeenFrame SdlRenderer::CollectSeen(const Scene& scene, const Letterbox& box,
                                                std::vector<SeenElement>& out) {
  // One walk: what a cover hides is dropped after it, once the last cover is known.
  collecting_.clear();
  const Vec2 screen{box.logicalWidth, box.logicalHeight};
  const KeyNavigator* keys = nullptr;
  std::vector<Collected>& all = collecting_;
  for (const auto& root : scene.Roots())
    CollectTree(*root, screen, box, 1.0f, all, keys);
  SeenFrame frame;
  std::size_t from = 0;
  for (std::size_t i = all.size(); i-- > 0;) {
    if (all[i].covers) {
      from = i;
      frame.cover = all[i].seen.element;
      break;
    }
  }
  out.clear();
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all[i].onScreen) out.push_back(all[i].seen);
  }
  frame.focus = keys != nullptr ? keys->Focused() : nullptr;
  return frame;
}

SDL_Rect SdlRenderer::Changed(const Scene& scene, const Letterbox& box) {
  const SDL_Rect whole{static_cast<int>(std::floor(box.offsetX)), static_cast<int>(std::floor(box.offsetY)),
                       static_cast<int>(std::ceil(box.logicalWidth * box.scale)),
                       static_cast<int>(std::ceil(box.logicalHeight * box.scale))};
  nextFrame_ = CollectSeen(scene, box, next_);
  collected_ = true;
  lastChange_ = ChangeKind{};
  if (!haveDrawn_ || drawnBox_ != box || nextFrame_.focus != drawnFocus_ || next_.size() != drawn_.size()) {
    lastChange_.decorationsOnly = false;
    return whole;
  }
  SDL_Rect region{0, 0, 0, 0};
  const auto add = [&region](const SDL_Rect& r) {
    if (SDL_RectEmpty(&region)) {
      region = r;
    } else {
      SDL_UnionRect(&region, &r, &region);
    }
  };
  const double now = clock_();
  for (std::size_t i = 0; i < next_.size(); ++i) {
    const SeenElement& was = drawn_[i];
    SeenElement& is = next_[i];
    if (was.element != is.element) {
      lastChange_.decorationsOnly = false;
      return whole;
    }
    if (was.look == is.look && SDL_RectEquals(&was.place, &is.place)) {
      is.shown_sec = was.shown_sec;
      continue;
    }
    const bool decorated = Decorated(*is.element);
    lastChange_.decorationsMoving = lastChange_.decorationsMoving || decorated;
    lastChange_.decorationsOnly = lastChange_.decorationsOnly && decorated;
    // A slow decoration (a colour walk, a pulse) is shown again at its own rate, not at every tick; until
    // then the frame keeps what it showed.
    if (decorated && now - was.shown_sec < kDecorationPeriod_sec) {
      is = was;
      continue;
    }
    is.shown_sec = now;
    add(was.place);
    add(is.place);
  }
  SDL_Rect cut{0, 0, 0, 0};
  if (!SDL_RectEmpty(&region)) SDL_IntersectRect(&region, &whole, &cut);
  return cut;
}

SdlRenderer::LoadedFont SdlRenderer::LoadedFont::Load(const std::string& path) {
  LoadedFont loaded;
  loaded.path_ = path;
  // The whole file stays in memory for the face's lifetime; sizes change on the one face.
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (file != nullptr) {
    const Sint64 size = SDL_RWsize(file);
    if (size > 0) {
      loaded.data_.resize(static_cast<std::size_t>(size));
      if (SDL_RWread(file, loaded.data_.data(), 1, loaded.data_.size()) != loaded.data_.size())
        loaded.data_.clear();
    }
    SDL_RWclose(file);
  }
  if (!loaded.data_.empty()) {
    loaded.font_ =
        TTF_OpenFontRW(SDL_RWFromConstMem(loaded.data_.data(), static_cast<int>(loaded.data_.size())), 1, 32);
  }
  if (loaded.font_ == nullptr) loaded.error_ = SDL_GetError();
  return loaded;
}

SdlRenderer::LoadedFont::LoadedFont(LoadedFont&& other) noexcept
    : path_(std::move(other.path_)),
      data_(std::move(other.data_)),
      font_(std::exchange(other.font_, nullptr)),
      error_(std::move(other.error_)) {}

SdlRenderer::LoadedFont::~LoadedFont() {
  if (font_ != nullptr) TTF_CloseFont(font_);
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const std::string& fontPath, ConsoleLog& console,
                         LoopClock clock)
    : SdlRenderer(renderer, LoadedFont::Load(fontPath), console, std::move(clock)) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, LoadedFont font, ConsoleLog& console, LoopClock clock)
    : renderer_(renderer),
      console_(&console),
      clock_(std::move(clock)),
      loaded_(std::move(font)),
      layouts_(console) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  tintedCells_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  font_ = loaded_.font_;
  if (font_ == nullptr) {
    console_->Error("font " + loaded_.path_ + " could not be loaded (" + loaded_.error_ +
                    "): texts are not shown");
    return;
  }
  TTF_SetFontWrappedAlign(font_, TTF_WRAPPED_ALIGN_CENTER);
  measure_ = std::make_unique<SdlTextMeasure>(font_);
}

SdlRenderer::~SdlRenderer() {
  for (auto& [label, entry] : texts_)
    SDL_DestroyTexture(entry.texture);
}

SDL_FPoint SdlRenderer::ToPixels(Vec2 logical) const {
  const Vec2 p = box_.ToPixels(logical);
  return {p.x, p.y};
}

void SdlRenderer::Draw(const Scene& scene, const Letterbox& box, const SDL_Rect* region) {
  box_ = box;
  screen_ = {box.logicalWidth, box.logicalHeight};
  // Drawing what Changed just looked at: its list is this frame's.
  SeenFrame frame;
  if (region != nullptr && collected_) {
    drawn_.swap(next_);
    frame = nextFrame_;
  } else {
    frame = CollectSeen(scene, box, drawn_);
    const double now = clock_();
    for (SeenElement& seen : drawn_)
      seen.shown_sec = now;
  }
  collected_ = false;
  drawnFocus_ = frame.focus;
  drawnBox_ = box;
  haveDrawn_ = true;
  SDL_RenderSetClipRect(renderer_, region);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  if (region != nullptr) {
    SDL_RenderFillRect(renderer_, region);
  } else {
    SDL_RenderClear(renderer_);
  }
  if (box.scale <= 0.0f) return;

  // Nothing spills onto the bars (nor, drawing a region, outside it).
  clip_ = {static_cast<int>(std::floor(box.offsetX)), static_cast<int>(std::floor(box.offsetY)),
           static_cast<int>(std::ceil(box.logicalWidth * box.scale)),
           static_cast<int>(std::ceil(box.logicalHeight * box.scale))};
  if (region != nullptr && SDL_IntersectRect(&clip_, region, &clip_) == SDL_FALSE) return;
  SDL_RenderSetClipRect(renderer_, &clip_);

  for (Spans& s : spans_)
    s.used = false;
  list_.Build(scene, screen_, frame.cover, frame.focus);
  for (const DrawItem& item : list_.Items()) {
    if (item.kind == DrawItem::Kind::Fill) {
      FillShape(item.shape, item.centre, item.half, item.colour);  // in its final colour
    } else {
      DrawLabel(*item.label, item.box, item.dim);
    }
  }
  // Spans of shapes that moved, changed or left are dropped.
  std::erase_if(spans_, [](const Spans& s) { return !s.used; });
  // Textures of labels that have left the tree are given back; hidden labels keep theirs for when they show.
  for (auto& [label, entry] : texts_)
    entry.used = false;
  scene.Walk([this](Element& e) {
    if (const TextLabel* label = e.Get<TextLabel>()) {
      if (auto it = texts_.find(label); it != texts_.end()) it->second.used = true;
    }
  });
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used) {
      ++it;
    } else {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    }
  }
  layouts_.Retain([this](const TextLabel* label) { return texts_.contains(label); });
}

void SdlRenderer::FillShape(Image::Shape shape, Vec2 centre, Vec2 half, const Colour& colour) {
  // A rectangle in one, any other shape as one span per pixel row: filled rectangles are the fastest thing
  // every renderer draws, the software one above all. Opaque ones need no blending.
  const SDL_Color c = ToSdl(colour);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (shape == Image::Shape::Rectangle) {
    const SDL_FPoint topLeft = ToPixels({centre.x - half.x, centre.y - half.y});
    const SDL_FPoint bottomRight = ToPixels({centre.x + half.x, centre.y + half.y});
    const SDL_FRect r{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    SDL_RenderFillRectF(renderer_, &r);
    return;
  }
  const std::vector<SDL_Rect>& rows = SpansOf(shape, centre, half);
  if (!rows.empty()) SDL_RenderFillRects(renderer_, rows.data(), static_cast<int>(rows.size()));
}

const std::vector<SDL_Rect>& SdlRenderer::SpansOf(Image::Shape shape, Vec2 centre, Vec2 half) {
  const auto same = [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; };
  for (Spans& s : spans_) {
    if (!s.used && s.shape == shape && same(s.centre, centre) && same(s.half, half) &&
        s.box.scale == box_.scale && s.box.offsetX == box_.offsetX && s.box.offsetY == box_.offsetY) {
      s.used = true;
      return s.rows;
    }
  }
  Spans& made = spans_.emplace_back(Spans{shape, centre, half, box_, {}, true});
  const int top = static_cast<int>(std::floor(ToPixels({0, centre.y - half.y}).y));
  const int bottom = static_cast<int>(std::ceil(ToPixels({0, centre.y + half.y}).y));
  for (int py = top; py < bottom; ++py) {
    const float y = (static_cast<float>(py) + 0.5f - box_.offsetY) / box_.scale - centre.y;
    const auto span = ShapeRowSpan(shape, half, y);
    if (!span) continue;
    const int left = static_cast<int>(std::lround(ToPixels({centre.x + span->left, 0}).x));
    const int right = static_cast<int>(std::lround(ToPixels({centre.x + span->right, 0}).x));
    if (right <= left) continue;
    // Rows alike run on as one rectangle: only the curved edges need a row each.
    if (!made.rows.empty()) {
      SDL_Rect& last = made.rows.back();
      if (last.x == left && last.w == right - left && last.y + last.h == py) {
        ++last.h;
        continue;
      }
    }
    made.rows.push_back({left, py, right - left, 1});
  }
  return made.rows;
}

const SdlRenderer::DrawnText* SdlRenderer::DrawnTextOf(const TextLabel& label) const {
  const auto it = texts_.find(&label);
  return it != texts_.end() && it->second.texture != nullptr ? &it->second.drawn : nullptr;
}

SdlRenderer::TextTexture* SdlRenderer::TextureFor(const TextLabel& label) {
  const Vec2 boxSize = label.GetElement().size;
  TextTexture& entry = texts_[&label];
  // Laid out in logical units: the same lines at every output scale.
  const TextLayoutCache::Entry laid = layouts_.Get(label, *measure_);
  if (laid.version != entry.layoutVersion) {
    entry.layoutVersion = laid.version;
    entry.drawn.layout = laid.layout;
    SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
  }
  const TextLayout& layout = entry.drawn.layout;
  if (layout.lines.empty()) return nullptr;
  const int pixelSize = std::max(1, static_cast<int>(std::lround(layout.fontSize * box_.scale)));
  if (entry.texture != nullptr && entry.pixelSize == pixelSize) return &entry;

  SDL_DestroyTexture(entry.texture);
  entry.texture = nullptr;
  entry.pixelSize = pixelSize;
  ++textBuilds_;
  measure_->UseSize(static_cast<float>(pixelSize));
  // Broken only where the layout broke it.
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended_Wrapped(font_, layout.Joined().c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (surface != nullptr) {
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    SDL_FreeSurface(surface);
  }
  if (entry.texture == nullptr) {
    if (!reportedTextError_) {
      reportedTextError_ = true;
      console_->Error(std::string("a text could not be drawn (") + SDL_GetError() + ")");
    }
    return nullptr;
  }
  SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
  // Glyphs rasterised at another size than measured may come out a little wider: the block never grows
  // past the box.
  const float w = static_cast<float>(entry.width) / box_.scale;
  const float h = static_cast<float>(entry.height) / box_.scale;
  // (A scrolled label's block runs past its box's height on purpose: the box is a window onto it.)
  const float fitHeight = label.Scrolled() || h <= 0.0f ? 1.0f : boxSize.y / h;
  const float fit = std::min({1.0f, w > 0.0f ? boxSize.x / w : 1.0f, fitHeight});
  entry.drawn.size = {w * fit, h * fit};
  return &entry;
}

void SdlRenderer::DrawLabel(const TextLabel& label, const ScreenBox& box, float dim) {
  const std::string& text = label.GetText();
  const bool blank =
      std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
  if (font_ == nullptr || blank || label.GetColour().a <= 0.0f) return;
  TextTexture* texture = TextureFor(label);
  if (texture == nullptr) return;
  // The block's size in logical units, then the element's scale.
  const float halfW = 0.5f * texture->drawn.size.x * box.scale;
  const float halfH = 0.5f * texture->drawn.size.y * box.scale;
  const Colour base = label.GetColour().WithAlpha(label.GetColour().a * dim);
  Vec2 c = box.centre;
  // A scrolled label: from the box's top, moved up by its share of what does not fit, cut at the box.
  struct ClipBack {
    SDL_Renderer* renderer;
    const SDL_Rect* whole;
    ~ClipBack() {
      if (whole != nullptr) SDL_RenderSetClipRect(renderer, whole);
    }
  } clipBack{renderer_, nullptr};
  if (label.Scrolled()) {
    const float overflow = std::max(0.0f, halfH - box.half.y);
    c.y = box.centre.y - box.half.y + halfH - 2.0f * overflow * label.ScrollFraction();
    const SDL_FPoint topLeft = ToPixels({box.centre.x - box.half.x, box.centre.y - box.half.y});
    const SDL_FPoint bottomRight = ToPixels({box.centre.x + box.half.x, box.centre.y + box.half.y});
    const SDL_Rect own{static_cast<int>(std::floor(topLeft.x)), static_cast<int>(std::floor(topLeft.y)),
                       static_cast<int>(std::ceil(bottomRight.x - topLeft.x)),
                       static_cast<int>(std::ceil(bottomRight.y - topLeft.y))};
    SDL_Rect cut{};
    if (SDL_IntersectRect(&own, &clip_, &cut) == SDL_FALSE) return;
    SDL_RenderSetClipRect(renderer_, &cut);
    clipBack.whole = &clip_;
  }
  const auto& g = label.GetGradient();
  if (!g) {
    // One colour: the white glyphs tinted by a plain copy, which every renderer draws fastest.
    const SDL_Color tint = ToSdl(base);
    SDL_SetTextureColorMod(texture->texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture->texture, tint.a);
    const SDL_FPoint topLeft = ToPixels({c.x - halfW, c.y - halfH});
    const SDL_FPoint bottomRight = ToPixels({c.x + halfW, c.y + halfH});
    const SDL_FRect to{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    SDL_RenderCopyF(renderer_, texture->texture, nullptr, &to);
    return;
  }
  // Top left, top right, bottom right, bottom left: one colour a corner, blended across the glyphs.
  const Colour corners[4] = {Times(base, g->topLeft), Times(base, g->topRight), Times(base, g->bottomRight),
                             Times(base, g->bottomLeft)};
  if (tintedCells_) {
    // A grid of copies, each tinted with the blend at its centre: steps fine enough for a smooth gradient
    // across a title.
    constexpr int kColumns = 10, kRows = 2;
    const SDL_FPoint topLeft = ToPixels({c.x - halfW, c.y - halfH});
    const SDL_FPoint bottomRight = ToPixels({c.x + halfW, c.y + halfH});
    const float w = bottomRight.x - topLeft.x, h = bottomRight.y - topLeft.y;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const float u = (static_cast<float>(column) + 0.5f) / kColumns;
        const float v = (static_cast<float>(row) + 0.5f) / kRows;
        const SDL_Color tint =
            ToSdl(Lerp(Lerp(corners[0], corners[1], u), Lerp(corners[3], corners[2], u), v));
        SDL_SetTextureColorMod(texture->texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture->texture, tint.a);
        const int x0 = texture->width * column / kColumns, x1 = texture->width * (column + 1) / kColumns;
        const int y0 = texture->height * row / kRows, y1 = texture->height * (row + 1) / kRows;
        const SDL_Rect from{x0, y0, x1 - x0, y1 - y0};
        // Whole-pixel edges, the same for neighbouring cells, so that they meet without a seam.
        const auto at = [](float origin, float extent, int part, int whole) {
          return static_cast<int>(
              std::lround(origin + extent * static_cast<float>(part) / static_cast<float>(whole)));
        };
        const int left = at(topLeft.x, w, x0, texture->width), right = at(topLeft.x, w, x1, texture->width);
        const int top = at(topLeft.y, h, y0, texture->height), bottom = at(topLeft.y, h, y1, texture->height);
        const SDL_Rect to{left, top, right - left, bottom - top};
        SDL_RenderCopy(renderer_, texture->texture, &from, &to);
      }
    }
    return;
  }
  SDL_SetTextureColorMod(texture->texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture->texture, 255);
  const SDL_Vertex quad[4] = {
      {ToPixels({c.x - halfW, c.y - halfH}), ToSdl(corners[0]), {0, 0}},
      {ToPixels({c.x + halfW, c.y - halfH}), ToSdl(corners[1]), {1, 0}},
      {ToPixels({c.x + halfW, c.y + halfH}), ToSdl(corners[2]), {1, 1}},
      {ToPixels({c.x - halfW, c.y + halfH}), ToSdl(corners[3]), {0, 1}},
  };
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, texture->texture, quad, 4, indices, 6);
}

}  // namespace vorlune
