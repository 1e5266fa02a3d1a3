// The module's face to the page: what the page calls (exports) and what it gives the game (imports).
//
// Texts cross as UTF-8 bytes in the module's memory: the page asks for room (vorlune_alloc), writes, calls,
// and gives the room back (vorlune_free). The page calls, in this order: vorlune_alloc / vorlune_store_item
// for each stored item, vorlune_add_sheet for each localisation sheet, vorlune_build and vorlune_start, then
// vorlune_resize and vorlune_frame on every animation frame, and the input calls as events come. Game time
// counts from the page's start: the first frames (vorlune_advance) run the game through the time the page was
// loading.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/web/web_app.h"
#include "i18n/game_dictionary.h"

#define VORLUNE_IMPORT(name) __attribute__((import_module("vorlune"), import_name(#name)))
#define VORLUNE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" {
VORLUNE_IMPORT(console) void vorlune_js_console(int level, const char* text, std::size_t length);
VORLUNE_IMPORT(measure_width)
float vorlune_js_measure_width(const char* text, std::size_t length, float size);
VORLUNE_IMPORT(line_height) float vorlune_js_line_height(float size);
VORLUNE_IMPORT(store_write)
int vorlune_js_store_write(const char* key, std::size_t keyLength, const char* item, std::size_t itemLength);
VORLUNE_IMPORT(clip_upload)
void vorlune_js_clip_upload(int id, const float* samples, std::size_t count, int rate);
VORLUNE_IMPORT(clip_play) void vorlune_js_clip_play(int id, float volume);
VORLUNE_IMPORT(clip_release) void vorlune_js_clip_release(int id);
VORLUNE_IMPORT(vibrate) void vorlune_js_vibrate(int milliseconds);
VORLUNE_IMPORT(quit) void vorlune_js_quit();
VORLUNE_IMPORT(install) void vorlune_js_install();
}

namespace vorlune {
namespace {

class PageHost final : public WebHost {
 public:
  void Console(Level level, std::string_view line) override {
    vorlune_js_console(level == Level::Error ? 1 : 0, line.data(), line.size());
  }
  void UploadClip(int id, const float* samples, std::size_t count, int sampleRate) override {
    vorlune_js_clip_upload(id, samples, count, sampleRate);
  }
  void PlayClip(int id, float volume) override { vorlune_js_clip_play(id, volume); }
  void ReleaseClip(int id) override { vorlune_js_clip_release(id); }
  void Vibrate(int milliseconds) override { vorlune_js_vibrate(milliseconds); }
  void Quit() override { vorlune_js_quit(); }
  void Install() override { vorlune_js_install(); }
  bool Write(std::string_view key, std::string_view item) override {
    return vorlune_js_store_write(key.data(), key.size(), item.data(), item.size()) != 0;
  }
  float Width(std::string_view text, float fontSize) const override {
    return text.empty() ? 0.0f : vorlune_js_measure_width(text.data(), text.size(), fontSize);
  }
  float LineHeight(float fontSize) const override { return vorlune_js_line_height(fontSize); }
};

PageHost host;
std::unique_ptr<WebApp> app;
std::vector<float> outline;
std::size_t localizedLength = 0;

std::string_view Text(const char* data, std::size_t length) {
  return data != nullptr ? std::string_view(data, length) : std::string_view();
}

}  // namespace
}  // namespace vorlune

using vorlune::app;

VORLUNE_EXPORT(vorlune_alloc) void* vorlune_alloc(std::size_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}
VORLUNE_EXPORT(vorlune_free) void vorlune_free(void* memory) {
  std::free(memory);
}

// Makes the game: the seed in two halves, the page's languages and the build's version as texts.
VORLUNE_EXPORT(vorlune_init)
void vorlune_init(std::uint32_t seedLow, std::uint32_t seedHigh, const char* languages,
                  std::size_t languagesLength) {
  vorlune::WebApp::Options options;
  options.seed = (static_cast<std::uint64_t>(seedHigh) << 32) | seedLow;
  options.languages = std::string(vorlune::Text(languages, languagesLength));
  options.version = VORLUNE_VERSION;
  app = std::make_unique<vorlune::WebApp>(vorlune::host, options);
}

VORLUNE_EXPORT(vorlune_store_item)
void vorlune_store_item(const char* key, std::size_t keyLength, const char* item, std::size_t itemLength) {
  if (app) app->LoadItem(vorlune::Text(key, keyLength), vorlune::Text(item, itemLength));
}
VORLUNE_EXPORT(vorlune_store_missing) void vorlune_store_missing(const char* why, std::size_t length) {
  if (app) app->StorageMissing(vorlune::Text(why, length));
}
VORLUNE_EXPORT(vorlune_add_sheet)
void vorlune_add_sheet(const char* name, std::size_t nameLength, const char* text, std::size_t textLength) {
  if (app)
    app->AddSheet(std::string(vorlune::Text(name, nameLength)), std::string(vorlune::Text(text, textLength)));
}
// Builds the layout; vorlune_start then loads it (and builds it first if this was not called).
VORLUNE_EXPORT(vorlune_build) void vorlune_build() {
  if (app) app->Build();
}
VORLUNE_EXPORT(vorlune_start) void vorlune_start() {
  if (app) app->Start();
}
VORLUNE_EXPORT(vorlune_resize) void vorlune_resize(int width, int height) {
  if (app) app->Resize(width, height);
}
// The canvas's edges that the device may cover (pixels).
VORLUNE_EXPORT(vorlune_safe_area) void vorlune_safe_area(float left, float top, float right, float bottom) {
  if (app) app->SetSafeArea(left, top, right, bottom);
}
// kind: 0 down, 1 move, 2 up, 3 this pointer cancelled, 4 every pointer and key let go.
VORLUNE_EXPORT(vorlune_pointer) void vorlune_pointer(int kind, int id, float x, float y) {
  if (app && kind >= 0 && kind <= 4) app->PointerEvent(static_cast<vorlune::WebApp::Pointer>(kind), id, x, y);
}
VORLUNE_EXPORT(vorlune_key) void vorlune_key(int down, int key, int repeat) {
  if (app && key >= 0 && key <= static_cast<int>(vorlune::NavKey::Enter))
    app->KeyEvent(down != 0, static_cast<vorlune::NavKey>(key), repeat != 0);
}
VORLUNE_EXPORT(vorlune_visibility) void vorlune_visibility(int visible) {
  if (app) app->Visible(visible != 0);
}
// One frame; 1 when the picture changed (the draw list then holds it), else 0.
VORLUNE_EXPORT(vorlune_frame) int vorlune_frame(double dt) {
  return app && app->Frame(dt) ? 1 : 0;
}

// Runs the game on by dt seconds without drawing (the time before it could run).
VORLUNE_EXPORT(vorlune_advance) void vorlune_advance(double dt) {
  if (app) app->Advance(dt);
}

// 1 when no game is running: the page may step a screen that stands still less often.
VORLUNE_EXPORT(vorlune_resting) int vorlune_resting() {
  return app && app->Resting() ? 1 : 0;
}
// How many screens, menus and dialogs lie open over the board.
VORLUNE_EXPORT(vorlune_open_screens) int vorlune_open_screens() {
  return app ? app->OpenScreens() : 0;
}
// The browser offers to install the game (1) or no longer does (0).
VORLUNE_EXPORT(vorlune_install_offered) void vorlune_install_offered(int offered) {
  if (app) app->SetInstallOffered(offered != 0);
}

// The draw list: records, their count, the texts' bytes and the letterbox (scale, offset x, offset y,
// logical width, logical height, and the bars' colour r, g, b).
VORLUNE_EXPORT(vorlune_records) const float* vorlune_records() {
  return app ? app->Records().data() : nullptr;
}
VORLUNE_EXPORT(vorlune_record_count) int vorlune_record_count() {
  return app ? static_cast<int>(app->Records().size() / vorlune::kRecordFloats) : 0;
}
VORLUNE_EXPORT(vorlune_texts) const char* vorlune_texts() {
  return app ? app->Texts().data() : nullptr;
}
VORLUNE_EXPORT(vorlune_texts_length) int vorlune_texts_length() {
  return app ? static_cast<int>(app->Texts().size()) : 0;
}
VORLUNE_EXPORT(vorlune_letterbox) const float* vorlune_letterbox() {
  static float box[8];
  if (!app) return box;
  const vorlune::Letterbox& b = app->Box();
  const vorlune::Colour& bar = app->BarColour();
  box[0] = b.scale;
  box[1] = b.offsetX;
  box[2] = b.offsetY;
  box[3] = b.logicalWidth;
  box[4] = b.logicalHeight;
  box[5] = bar.r;
  box[6] = bar.g;
  box[7] = bar.b;
  return box;
}
// A shape's outline (x, y pairs in box-local units), its length in floats through vorlune_outline_length.
VORLUNE_EXPORT(vorlune_outline) const float* vorlune_outline(int shape, float halfX, float halfY, int rows) {
  vorlune::outline = app ? app->Outline(static_cast<vorlune::Image::Shape>(shape), {halfX, halfY}, rows)
                         : std::vector<float>{};
  return vorlune::outline.data();
}
VORLUNE_EXPORT(vorlune_outline_length) int vorlune_outline_length() {
  return static_cast<int>(vorlune::outline.size());
}

// For the page's test hook: where a named element is (pixels: x, y, w, h, active 1/0), or null.
VORLUNE_EXPORT(vorlune_place) const float* vorlune_place(const char* name, std::size_t length) {
  static float place[5];
  if (!app) return nullptr;
  const auto p = app->PlaceOf(vorlune::Text(name, length));
  if (!p) return nullptr;
  place[0] = p->x;
  place[1] = p->y;
  place[2] = p->w;
  place[3] = p->h;
  place[4] = p->active ? 1.0f : 0.0f;
  return place;
}
VORLUNE_EXPORT(vorlune_game_time) double vorlune_game_time() {
  return app && app->Started() ? app->GetScene().Time() : 0.0;
}
// A text of the sheets in the game's language, for the page's own lines (its length through
// vorlune_localized_length); null when the key has none.
VORLUNE_EXPORT(vorlune_localized) const char* vorlune_localized(const char* key, std::size_t length) {
  static std::string text;
  if (!app || !app->Started()) return nullptr;
  auto found = vorlune::GameDictionary::Instance != nullptr
                   ? vorlune::GameDictionary::Instance->TryGetLocalizedText(vorlune::Text(key, length))
                   : std::nullopt;
  if (!found) return nullptr;
  text = std::move(*found);
  vorlune::localizedLength = text.size();
  return text.c_str();
}
VORLUNE_EXPORT(vorlune_localized_length) int vorlune_localized_length() {
  return static_cast<int>(vorlune::localizedLength);
}

// For the page's test hook: a named label's text, ended by a zero byte, or null.
VORLUNE_EXPORT(vorlune_label_text) const char* vorlune_label_text(const char* name, std::size_t length) {
  static std::string text;
  if (!app || !app->Started()) return nullptr;
  const vorlune::Element* e = app->GetScene().FindByName(vorlune::Text(name, length));
  const vorlune::TextLabel* label = e != nullptr ? e->Get<vorlune::TextLabel>() : nullptr;
  if (label == nullptr) return nullptr;
  text = label->GetText();
  return text.c_str();
}
