// Draws the screen tree with an SDL_Renderer, letterboxed into the output.
//
// What is drawn, and in which order, is the core's draw list (screens/draw_list.h): fills and texts. Shapes
// are filled as one span per pixel row, and the spans of a shape are kept while its place and size on the
// output stay the same. A label's text is rasterised once, in white, at its font size for the current output
// scale, and the texture is kept until the label's text (or the output scale) changes or the label leaves the
// tree; colour, alpha and the element's scale are applied when drawing, a four-corner gradient as geometry
// with a colour per corner (by the software renderer, which fills textured geometry slowly, as a grid of
// small tinted copies instead). The lines and size of a text come from the core's text layout (a
// TextLayoutCache), measured with the same font in logical units: the text stays inside its label's box at
// every output size, and a label is laid out again only when its text, font size or box changes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/sdl/loop_clock.h"
#include "frontend/sdl/sdl_text_measure.h"
#include "platform/components.h"
#include "platform/letterbox.h"
#include "platform/scene.h"
#include "platform/screen_geometry.h"
#include "platform/text_layout.h"
#include "screens/draw_list.h"
#include "screens/navigation.h"

namespace vorlune {

class SdlRenderer {
 public:
  // A font file read into memory and the face opened on it. Loading needs TTF_Init and nothing of the
  // renderer or the window, so it may run on another thread while they are made.
  class LoadedFont {
   public:
    static LoadedFont Load(const std::string& path);
    LoadedFont() = default;
    LoadedFont(LoadedFont&& other) noexcept;
    ~LoadedFont();

   private:
    friend class SdlRenderer;
    std::string path_;
    std::vector<unsigned char> data_;  // the face reads from it as long as it is open
    TTF_Font* font_ = nullptr;
    std::string error_;  // why there is no face
  };

  // Needs TTF_Init. A font that cannot be loaded is reported once; labels are then left out. The clock tells
  // when a decoration is due to be shown again.
  SdlRenderer(SDL_Renderer* renderer, const std::string& fontPath, ConsoleLog& console,
              LoopClock clock = MachineClock());
  SdlRenderer(SDL_Renderer* renderer, LoadedFont font, ConsoleLog& console, LoopClock clock = MachineClock());
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;
  ~SdlRenderer();

  // Clears the output (the bars stay black) and draws the scene into the letterboxed screen; with a region,
  // clears and draws only inside it (what lies outside is left as the last frame drew it; called right after
  // Changed, on the scene as Changed saw it). Does not present.
  void Draw(const Scene& scene, const Letterbox& box, const SDL_Rect* region = nullptr);
  // The part of the output (in pixels) that would look different from what the last Draw drew: empty when
  // nothing would, the whole screen when the last frame drew other elements or was drawn at another
  // letterbox or focus. Each seen element's own look is compared, and the old and new place of the elements
  // that changed make the region; a decoration that moves on its own (a colour walk, a pulse) counts as
  // changed at most 25 times a second.
  SDL_Rect Changed(const Scene& scene, const Letterbox& box);
  // What the last Changed found: whether every change was a decoration's (or there was none), and whether a
  // decoration on screen moved (shown in the region, or held back until its time).
  struct ChangeKind {
    bool decorationsOnly = true;
    bool decorationsMoving = false;
  };
  ChangeKind LastChange() const { return lastChange_; }

  // Each element seen in a frame, in drawing order: a digest of its own look and its place in pixels.
  struct SeenElement {
    const Element* element;
    std::uint64_t look;
    SDL_Rect place;
    double shown_sec = -std::numeric_limits<double>::infinity();  // the clock when this look was last drawn
  };
  // An element met on the way, before what covers it is known.
  struct Collected {
    SeenElement seen;
    bool covers;    // an opaque rectangle over the whole screen
    bool onScreen;  // some of it lies on the screen
  };

  // Text layouts and textures made so far, and the textures kept now.
  std::uint64_t TextLayouts() const { return layouts_.Layouts(); }
  std::size_t TextBuilds() const { return textBuilds_; }
  std::size_t CachedTexts() const { return texts_.size(); }
  bool HasFont() const { return font_ != nullptr; }

  // A label's text as the last Draw showed it: its layout and the size of the drawn block in logical units
  // (before the element's scale). Null for a label whose text was not drawn.
  struct DrawnText {
    TextLayout layout;
    Vec2 size;
  };
  const DrawnText* DrawnTextOf(const TextLabel& label) const;

 private:
  struct TextTexture {
    DrawnText drawn;
    std::uint64_t layoutVersion = 0;  // what the texture was made of
    int pixelSize = 0;                // and at
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool used = false;  // its label is still in the tree
  };

  void DrawLabel(const TextLabel& label, const ScreenBox& box, float dim);
  // Fills a shape of the given half extents centred on a logical point.
  void FillShape(Image::Shape shape, Vec2 centre, Vec2 half, const Colour& colour);
  // The pixel-row spans of a shape at its place on the output, made once and kept until that place changes.
  const std::vector<SDL_Rect>& SpansOf(Image::Shape shape, Vec2 centre, Vec2 half);
  TextTexture* TextureFor(const TextLabel& label);
  SDL_FPoint ToPixels(Vec2 logical) const;

  SDL_Renderer* renderer_;
  ConsoleLog* console_;
  LoopClock clock_;
  LoadedFont loaded_;
  TTF_Font* font_ = nullptr;  // loaded_'s face
  std::unique_ptr<SdlTextMeasure> measure_;
  TextLayoutCache layouts_;
  Letterbox box_;
  DrawList list_;    // of the frame being drawn
  SDL_Rect clip_{};  // the letterboxed screen, which nothing is drawn outside
  Vec2 screen_;
  std::unordered_map<const TextLabel*, TextTexture> texts_;
  std::size_t textBuilds_ = 0;
  bool reportedTextError_ = false;
  bool tintedCells_ = false;  // gradients as a grid of tinted copies (the software renderer)
  struct Spans {
    Image::Shape shape;
    Vec2 centre, half;
    Letterbox box;
    std::vector<SDL_Rect> rows;
    bool used = false;
  };
  std::vector<Spans> spans_;  // of the shapes drawn in the last frames
  // The seen elements of the scene as it is now, in drawing order; the cover and the focus.
  struct SeenFrame {
    const Element* cover = nullptr;
    const Element* focus = nullptr;
  };
  SeenFrame CollectSeen(const Scene& scene, const Letterbox& box, std::vector<SeenElement>& out);
  std::vector<Collected> collecting_;
  std::vector<SeenElement> drawn_, next_;  // of the last Draw, and of the frame Changed looked at
  SeenFrame nextFrame_;
  ChangeKind lastChange_;
  const Element* drawnFocus_ = nullptr;
  Letterbox drawnBox_;
  bool haveDrawn_ = false;
  bool collected_ = false;  // next_ holds the frame Changed looked at, for the Draw that follows it
};

}  // namespace vorlune
