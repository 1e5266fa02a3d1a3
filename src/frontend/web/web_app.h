// The browser game without the browser: the platform services over a host (the page's JavaScript, or a
// test's fake), the scene and its input, and each frame's picture as a flat list the page draws.
//
// The page calls in with the canvas's pixel size, pointers in canvas pixels, keys, the page's visibility and
// the time between frames; it gets back, after a frame that looks different, the letterbox and the frame's
// draw list (screens/draw_list.h) as records of floats, with the texts' lines in a byte buffer beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/web/web_store.h"
#include "platform/colour.h"
#include "platform/letterbox.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/text_layout.h"
#include "screens/draw_list.h"
#include "screens/navigation.h"
#include "screens/player_input.h"
#include "services/desktop_backends.h"

namespace vorlune {

// What the page does for the game.
class WebHost : public ItemStorage, public TextMeasure {
 public:
  enum class Level { Info, Error };
  virtual void Console(Level level, std::string_view line) = 0;
  // A clip's samples are handed over once, under an id of its own; later plays name the id.
  virtual void UploadClip(int id, const float* samples, std::size_t count, int sampleRate) = 0;
  virtual void PlayClip(int id, float volume) = 0;
  virtual void ReleaseClip(int id) = 0;
  virtual void Vibrate(int milliseconds) = 0;
  virtual void Quit() = 0;
  // Asks the browser to install the game (the offer it made, which the page kept).
  virtual void Install() = 0;
};

// One record of the draw list: kRecordFloats floats.
//   [0] kind: 0 fill, 1 text
//   fill: [1] shape, [2..3] centre, [4..5] half extents, [6..9] colour (r g b a)
//   text: [1] font size, [2..3] block centre, [4..5] block half extents, [6..9] colour with its dimming,
//         [10] byte offset of its lines (joined by newlines), [11] byte length, [12] line height,
//         [13] scrolled (1) or not, [14..17] the clip box of a scrolled label (centre, half extents),
//         [18] gradient (1) or not, [19..34] the gradient's corners (top left, top right, bottom right,
//         bottom left; colour with the dimming)
inline constexpr std::size_t kRecordFloats = 36;

class WebApp {
 public:
  struct Options {
    std::uint64_t seed = 0;
    std::string languages;  // the page's languages, most wanted first, comma separated ("de-DE,en")
    std::string version;
  };
  // Store items are loaded (LoadItem) and sheets added (AddSheet) before Start.
  WebApp(WebHost& host, const Options& options);
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;
  ~WebApp();

  void LoadItem(std::string_view key, std::string_view item) { store_.Load(key, item); }
  void StorageMissing(std::string_view why) { store_.StorageMissing(why); }
  void AddSheet(std::string name, std::string text);
  // Builds the layout (Build, which Start does first where it was not called), and loads the game screen:
  // two steps, so that the page can let other work in between.
  void Build();
  void Start();
  bool Started() const { return scene_ != nullptr; }

  // The canvas's size in pixels: the letterbox, and the arrangement of its shape.
  void Resize(int width_px, int height_px);
  // The canvas's edges that the device's notch, rounded corners or system bars may cover (pixels): the
  // screen is fitted inside the rest, its bars painted in the colour of the screen's own edge.
  void SetSafeArea(float left_px, float top_px, float right_px, float bottom_px);
  // Cancel: the system took that pointer back; LetGo: every pointer and key held is let go (the page lost
  // the focus).
  enum class Pointer { Down = 0, Move = 1, Up = 2, Cancel = 3, LetGo = 4 };
  void PointerEvent(Pointer kind, int id, float x_px, float y_px);
  // `repeat`: the keyboard's repeat of a key held down (only the arrows take it).
  void KeyEvent(bool down, NavKey key, bool repeat = false);
  void Visible(bool visible);
  // Runs one frame of dt seconds (at most a tenth of a second); true when the picture changed since the
  // frame last drawn, and the draw list then holds it.
  bool Frame(double dt_sec);
  // Runs the game on by dt seconds without drawing, in frames of at most Scene::kLongestStep_sec: the time
  // the page spent loading before the game could run, with the input that came meanwhile posted between.
  void Advance(double dt_sec);
  // The browser offers to install the game (or no longer does).
  void SetInstallOffered(bool offered);

  // No game is running: a screen that has not changed for a while may be stepped less often.
  bool Resting() const;
  // How many screens, menus and dialogs lie open over the board: what the back key closes one by one.
  int OpenScreens() const;

  const std::vector<float>& Records() const { return records_; }
  const std::string& Texts() const { return texts_; }
  const Letterbox& Box() const { return box_; }
  // The colour of the bars around the screen: what the screen shows at its edge.
  const Colour& BarColour() const { return barColour_; }
  Scene& GetScene() { return *scene_; }
  const PlayerInput& Input() const { return *input_; }
  // The outline of a shape of these half extents as `rows` rows: x, y pairs down its left edge, then up its
  // right edge (box-local units).
  std::vector<float> Outline(Image::Shape shape, Vec2 half, int rows) const;
  // Where a named element is drawn on the canvas (pixels: centre x, y, width, height), and whether it is
  // active in the tree; nothing when there is no such element.
  struct Place {
    float x, y, w, h;
    bool active;
  };
  std::optional<Place> PlaceOf(std::string_view name) const;

 private:
  class Services;
  void BuildRecords();
  // The screen fitted into the canvas's safe area.
  Letterbox Fit(Vec2 screen) const;

  WebHost* host_;
  std::unique_ptr<Services> services_;
  WebStore store_;
  DesktopBackends backends_;  // the online services as the desktop has them: none
  std::uint64_t seed_;
  std::vector<std::pair<std::string, std::string>> sheets_;
  std::unique_ptr<Scene> built_;  // built, until Start loads it
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<PlayerInput> input_;
  TextLayoutCache layouts_;
  DrawList list_;
  std::vector<float> records_, drawn_;
  std::string texts_, drawnTexts_;
  Letterbox box_, drawnBox_;
  Colour barColour_{0.0f, 0.0f, 0.0f, 1.0f};
  int width_px_ = 0, height_px_ = 0;
  float safeLeft_ = 0.0f, safeTop_ = 0.0f, safeRight_ = 0.0f, safeBottom_ = 0.0f;
  Orientation shape_ = Orientation::Portrait;
  bool background_ = false;
  bool haveDrawn_ = false;
};

}  // namespace vorlune
