/*
 * Runs the game scene for a web page: it gathers the page's sheets, canvas size, insets and input,
 * steps the scene, and turns what it shows into flat float records and one text buffer. Build
 * makes the scene, Start loads it and creates input_, and until then frames and input are dropped.
 * Events are posted to input_ and delivered when the scene steps. Frame steps, refits the
 * letterbox, rebuilds the records and compares them with the picture it last reported as changed.
 * Services passes the scene's sounds, vibration, log lines and install requests on to the host.
 */
#include "frontend/web/web_app.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/game_manager.h"
#include "platform/shapes.h"
#include "screens/layout.h"

namespace vorlune {

namespace {

using Kind = InputEvent::Kind;

// The first of the page's languages as an ISO 639 code ("de-DE,en" -> "de"); nothing when there is none.
std::optional<std::string> FirstLanguage(std::string_view languages) {
  // Without a comma find gives npos, and substr then takes the whole text.
  return AppInfo::LanguageCode(languages.substr(0, languages.find(',')));
}

// True for an empty text too.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
}

void Put(std::vector<float>& out, const Colour& c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

}  // namespace

// The platform services the scene calls, over the host.
class WebApp::Services final : public AudioDevice, public Haptics, public ConsoleLog, public AppInfo {
 public:
  Services(WebHost& host, const Options& options)
      : host_(&host), version_(options.version), language_(FirstLanguage(options.languages)) {}

  // Uploads a clip the first time it plays and afterwards sends only its id. The map is keyed by
  // address, so the sweep must come before the lookup: a new clip can be allocated where a dead
  // one lay and would otherwise play the old sound.
  void Play(std::shared_ptr<const AudioClip> clip, float volume) override {
    if (!clip || clip->samples.empty()) return;
    // Clips no one keeps any more are given back first.
    for (auto it = clips_.begin(); it != clips_.end();) {
      if (it->second.clip.expired()) {
        host_->ReleaseClip(it->second.id);
        it = clips_.erase(it);
      } else {
        ++it;
      }
    }
    auto [it, made] = clips_.try_emplace(clip.get(), Kept{clip, nextId_});
    if (made) {
      ++nextId_;
      host_->UploadClip(it->second.id, clip->samples.data(), clip->samples.size(), clip->sampleRate);
    }
    host_->PlayClip(it->second.id, volume);
  }
  void Vibrate(int milliseconds, int /*amplitude*/, bool /*cancelRunning*/) override {
    host_->Vibrate(milliseconds);
  }
  void Info(std::string_view line) override { host_->Console(WebHost::Level::Info, line); }
  void Error(std::string_view line) override { host_->Console(WebHost::Level::Error, line); }
  std::string Version() const override { return version_; }
  void Quit() override { host_->Quit(); }
  std::optional<std::string> DeviceLanguage() const override { return language_; }
  bool CanInstall() const override { return installOffered_; }
  void Install() override {
    if (!installOffered_) return;
    installOffered_ = false;  // the browser's offer can be made once
    host_->Install();
  }
  void SetInstallOffered(bool offered) { installOffered_ = offered; }

 private:
  struct Kept {
    // Weak, so that the map does not keep a clip alive; expiry is what tells Play to release the
    // host's copy.
    std::weak_ptr<const AudioClip> clip;
    int id;
  };
  WebHost* host_;
  std::string version_;
  std::optional<std::string> language_;
  std::map<const AudioClip*, Kept> clips_;
  int nextId_ = 1;
  bool installOffered_ = false;
};

// store_ and layouts_ are given *services_, so services_ must be declared before them in the
// class.
WebApp::WebApp(WebHost& host, const Options& options)
    : host_(&host),
      services_(std::make_unique<Services>(host, options)),
      store_(host, *services_),
      seed_(options.seed),
      layouts_(*services_) {}

// input_ was built over the scene and the scene over services_ and store_, so they go in that
// order, while what they refer to still exists.
WebApp::~WebApp() {
  input_.reset();
  scene_.reset();
  built_.reset();
}

void WebApp::AddSheet(std::string name, std::string text) {
  sheets_.emplace_back(std::move(name), std::move(text));
}

// Takes effect once. The sheets are handed over here, so one added later does not reach the scene.
void WebApp::Build() {
  if (built_ || scene_) return;
  built_ = std::make_unique<Scene>(Platform{*services_, *services_, *services_, *services_, store_}, seed_);
  BuildLayout(*built_, backends_.Backends(), std::move(sheets_));
}

void WebApp::Start() {
  if (scene_) return;
  Build();
  built_->Load();
  // Made from the scene before the pointer moves to scene_; the move leaves the Scene at its
  // address, so the reference holds.
  input_ = std::make_unique<PlayerInput>(*built_);
  scene_ = std::move(built_);
  // A size that came before input_ existed was only stored; this posts the shape it calls for.
  if (width_px_ > 0) Resize(width_px_, height_px_);
}

// Posts a shape only when it differs from the last one posted; a square counts as portrait. An 800
// x 600 canvas with a left inset of 250 leaves 550 x 600 and so is portrait too.
void WebApp::Resize(int width_px, int height_px) {
  width_px_ = width_px;
  height_px_ = height_px;
  if (!input_ || width_px <= 0 || height_px <= 0) return;
  // The screen takes the shape of the safe area, where it is drawn.
  const float w = static_cast<float>(width_px) - safeLeft_ - safeRight_;
  const float h = static_cast<float>(height_px) - safeTop_ - safeBottom_;
  const Orientation orientation = w > h ? Orientation::Landscape : Orientation::Portrait;
  if (orientation != shape_) {
    shape_ = orientation;
    input_->Post(InputEvent::ShapeOf(orientation));
  }
}

void WebApp::SetSafeArea(float left_px, float top_px, float right_px, float bottom_px) {
  // Negative, infinite and NaN insets count as 0.
  const auto inset = [](float px) { return std::isfinite(px) ? std::max(0.0f, px) : 0.0f; };
  safeLeft_ = inset(left_px);
  safeTop_ = inset(top_px);
  safeRight_ = inset(right_px);
  safeBottom_ = inset(bottom_px);
  // Insets larger than the canvas leave it whole.
  if (safeLeft_ + safeRight_ >= static_cast<float>(width_px_)) safeLeft_ = safeRight_ = 0.0f;
  // Each axis is judged by itself, against the size stored by Resize: on a 400 pixel height,
  // insets of 250 and 150 leave nothing and both become 0.
  if (safeTop_ + safeBottom_ >= static_cast<float>(height_px_)) safeTop_ = safeBottom_ = 0.0f;
  Resize(width_px_, height_px_);
}

// Fits the screen into the safe area, then shifts it back to canvas pixels: a 1000 wide canvas
// with a left inset of 40 is fitted as 960 wide and moved right by 40.
Letterbox WebApp::Fit(Vec2 screen) const {
  const int w = static_cast<int>(std::lround(static_cast<float>(width_px_) - safeLeft_ - safeRight_));
  const int h = static_cast<int>(std::lround(static_cast<float>(height_px_) - safeTop_ - safeBottom_));
  Letterbox box = Letterbox::Fit(w, h, screen.x, screen.y, Letterbox::kMaxScale);
  box.offsetX += safeLeft_;
  box.offsetY += safeTop_;
  return box;
}

void WebApp::PointerEvent(Pointer kind, int id, float x_px, float y_px) {
  if (!input_ || background_) return;
  if (kind == Pointer::LetGo) {
    input_->Post(InputEvent::Of(Kind::LetGo));
    return;
  }
  if (kind == Pointer::Cancel) {
    input_->Post(InputEvent::Pointer(Kind::PointerCancel, id, {}));
    return;
  }
  // Points arrive after the shape posted last.
  const Vec2 at = Fit(LogicalScreenSize(shape_)).ToLogical({x_px, y_px});
  const Kind k = kind == Pointer::Down   ? Kind::PointerDown
                 : kind == Pointer::Move ? Kind::PointerMove
                                         : Kind::PointerUp;
  input_->Post(InputEvent::Pointer(k, id, at));
}

void WebApp::KeyEvent(bool down, NavKey key, bool repeat) {
  // Only a repeated press can be filtered out; a release goes through, so that no key stays held.
  if (!input_ || background_ || (down && repeat && !RepeatsWhenHeld(key))) return;
  input_->Post(InputEvent::Key(down ? Kind::KeyDown : Kind::KeyUp, key));
}

void WebApp::Visible(bool visible) {
  // Nothing to do when the state is already the one asked for.
  if (!scene_ || visible == !background_) return;
  background_ = !visible;
  if (background_) {
    // The game lets go of what is held and stands still in the frame run for it now.
    input_->Post(InputEvent::Of(Kind::Background));
    // Run here because Frame and Advance return early in the background, which would leave the
    // event waiting.
    scene_->Step(0.0);
  } else {
    // Delivered by the next frame, which does not count the time away.
    input_->Post(InputEvent::Of(Kind::Foreground));
    // Makes the next Frame report a change even when the picture is the same.
    haveDrawn_ = false;
  }
}

bool WebApp::Frame(double dt_sec) {
  if (!scene_ || background_) return false;
  // Time beyond the longest step is dropped here, whereas Advance splits it into several steps.
  scene_->Step(std::clamp(dt_sec, 0.0, Scene::kLongestStep_sec));
  // Read after the step, which may have delivered a new shape.
  const Vec2 screen = input_->Arrangement().ScreenSize();
  box_ = Fit(screen);
  list_.Build(*scene_, screen);
  BuildRecords();
  if (haveDrawn_ && drawnBox_ == box_ && records_ == drawn_ && texts_ == drawnTexts_) return false;
  haveDrawn_ = true;
  drawn_ = records_;
  drawnTexts_ = texts_;
  drawnBox_ = box_;
  return true;
}

void WebApp::Advance(double dt_sec) {
  // Written as a negation so that NaN is refused as well.
  if (!scene_ || background_ || !(dt_sec >= 0.0)) return;
  // The input posted before the call is delivered by the first of the frames, at its end.
  do {
    // With a longest step of L, 2.5 L runs as L, L and 0.5 L; a dt of 0 still runs one step.
    const double step = std::min(dt_sec, Scene::kLongestStep_sec);
    scene_->Step(step);
    dt_sec -= step;
  } while (dt_sec > 0.0);
}

void WebApp::SetInstallOffered(bool offered) {
  services_->SetInstallOffered(offered);
}

bool WebApp::Resting() const {
  return scene_ == nullptr || NoGameRunning(*scene_);
}

int WebApp::OpenScreens() const {
  const KeyNavigator* keys = scene_ ? scene_->FirstActive<KeyNavigator>() : nullptr;
  return keys != nullptr ? keys->OpenLayers() : 0;
}

// Each record starts with 0 for a fill or 1 for a text and is padded with zeros to kRecordFloats.
// A text with a gradient writes 35 floats, so kRecordFloats must not be smaller.
void WebApp::BuildRecords() {
  records_.clear();
  texts_.clear();
  const Vec2 screen = input_->Arrangement().ScreenSize();
  barColour_ = Colour{0.0f, 0.0f, 0.0f, 1.0f};
  for (const DrawItem& item : list_.Items()) {
    const std::size_t start = records_.size();
    if (item.kind == DrawItem::Kind::Fill) {
      // What covers the whole screen shows at its edges: the bars take it on, as the screen's edge blends it.
      if (item.shape == Image::Shape::Rectangle && 2.0f * item.half.x >= screen.x &&
          2.0f * item.half.y >= screen.y)
        barColour_ = Lerp(barColour_, item.colour.WithAlpha(1.0f), item.colour.a);
      records_.insert(records_.end(), {0.0f, static_cast<float>(item.shape), item.centre.x, item.centre.y,
                                       item.half.x, item.half.y});
      Put(records_, item.colour);
    } else {
      const TextLabel& label = *item.label;
      // Skipped before anything is pushed, so no partial record is left behind.
      if (Blank(label.GetText()) || label.GetColour().a <= 0.0f) continue;
      const TextLayout& layout = layouts_.Get(label, *host_).layout;
      if (layout.lines.empty()) continue;
      // The block never grows past the box; a scrolled label's runs past its height on purpose.
      const Vec2 boxSize = label.GetElement().size;
      const float w = layout.width, h = layout.height;
      const float fitHeight = label.Scrolled() || h <= 0.0f ? 1.0f : boxSize.y / h;
      // A 200 x 50 layout in a 100 x 40 box gives min(1, 0.5, 0.8) = 0.5; text is never enlarged.
      const float fit = std::min({1.0f, w > 0.0f ? boxSize.x / w : 1.0f, fitHeight});
      const ScreenBox& box = item.box;
      const float halfW = 0.5f * w * fit * box.scale, halfH = 0.5f * h * fit * box.scale;
      Vec2 c = box.centre;
      if (label.Scrolled()) {
        // Fraction 0 lines up the tops, 1 the bottoms. With halfH 100 and a box of half height 40
        // centred on 0, overflow is 60 and c.y runs from 60 to -60. Shorter text stays at the top.
        const float overflow = std::max(0.0f, halfH - box.half.y);
        c.y = box.centre.y - box.half.y + halfH - 2.0f * overflow * label.ScrollFraction();
      }
      const Colour base = label.GetColour().WithAlpha(label.GetColour().a * item.dim);
      records_.insert(records_.end(), {1.0f, layout.fontSize * fit * box.scale, c.x, c.y, halfW, halfH});
      Put(records_, base);
      // Offset and length count bytes in texts_, not characters.
      const std::size_t from = texts_.size();
      for (std::size_t line = 0; line < layout.lines.size(); ++line) {
        if (line > 0) texts_ += '\n';
        texts_ += layout.lines[line];
      }
      records_.insert(records_.end(),
                      {static_cast<float>(from), static_cast<float>(texts_.size() - from),
                       layout.height / static_cast<float>(layout.lines.size()) * fit * box.scale,
                       label.Scrolled() ? 1.0f : 0.0f, box.centre.x, box.centre.y, box.half.x, box.half.y});
      if (const auto& g = label.GetGradient()) {
        records_.push_back(1.0f);
        for (const Colour& corner : {g->topLeft, g->topRight, g->bottomRight, g->bottomLeft})
          Put(records_, Times(base, corner));
      } else {
        records_.push_back(0.0f);
      }
    }
    records_.resize(start + kRecordFloats, 0.0f);
  }
}

// Lists the left edge downwards, then the right edge upwards, so the points form one closed loop.
// Rows without a span are left out.
std::vector<float> WebApp::Outline(Image::Shape shape, Vec2 half, int rows) const {
  std::vector<float> left, right;
  rows = std::clamp(rows, 2, 2000);
  for (int i = 0; i <= rows; ++i) {
    // Rows just inside the top and bottom edges, where every shape still has width.
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(rows + 1);
    const float y = -half.y + 2.0f * half.y * t;
    const auto span = ShapeRowSpan(shape, half, y);
    if (!span) continue;
    left.insert(left.end(), {span->left, y});
    right.insert(right.end(), {span->right, y});
  }
  std::vector<float> out = std::move(left);
  for (std::size_t i = right.size(); i >= 2; i -= 2)
    out.insert(out.end(), {right[i - 2], right[i - 1]});
  return out;
}

// The place is given by its centre and full size in canvas pixels. An inactive element is still
// found, with active false.
std::optional<WebApp::Place> WebApp::PlaceOf(std::string_view name) const {
  if (!scene_) return std::nullopt;
  const Element* e = scene_->FindByName(name);
  if (e == nullptr) return std::nullopt;
  const Vec2 screen = input_->Arrangement().ScreenSize();
  const ScreenBox box = BoxOnScreen(*e, screen);
  const Letterbox fit = Fit(screen);
  const Vec2 c = fit.ToPixels(box.centre);
  return Place{c.x, c.y, 2.0f * box.half.x * fit.scale, 2.0f * box.half.y * fit.scale, e->ActiveInTree()};
}

}  // namespace vorlune
