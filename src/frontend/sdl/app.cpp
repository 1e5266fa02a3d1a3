#include "frontend/sdl/app.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "frontend/sdl/first_window.h"
#include "frontend/sdl/resources.h"
#include "game/game_manager.h"
#include "platform/headless.h"
#include "prefs/player_preferences.h"
#include "screens/layout.h"
#include "screens/navigation.h"

namespace vorlune {

namespace {

// A screen outside a game on which nothing but the decorations has changed for half a second rests: frames
// run only when a decoration on screen is due to be shown again, when a timed sequence is due, or when an
// event comes. Resting, the decorations (the title's slow colour walk and pulse) are shown eight times a
// second: each showing wakes the process twice (the timeout, and the X server's answer to the picture), so
// the resting title screen wakes it some 16 times a second.
constexpr int kRestAfterFrames = 30;
constexpr double kRestDecorationPeriod_sec = 0.125;
// Drawn by software OpenGL (Wayland without a graphics device: SDL 2.26 has no other way there), every
// showing rasterises and hands over the whole window, some 45 ms of the processor for a 4K one at scale 2,
// where the software renderer draws only what changed: there a resting screen shows its decorations four
// times a second.
constexpr double kSoftwareGlRestDecorationPeriod_sec = 0.25;
// The longest step of a frame that a rest waited for (a sequence due after a long still spell): game time
// keeps up with the clock outside a game, the fixed ticks it takes stay bounded.
constexpr double kRestLongestStep_sec = 10.0;
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr InputRouter::PointerId kMousePointer = -1;
// The rasteriser threads of Mesa's software OpenGL, at most (SdlSession).
constexpr unsigned kSoftwareGlThreads = 4;
using Kind = InputEvent::Kind;

// The absolute folder of the store's file, with a trailing slash (as SDL_GetPrefPath gives its folders).
std::string StoreFolder(const std::string& storePath) {
  std::error_code error;
  std::filesystem::path file = std::filesystem::absolute(storePath, error);
  if (error) file = storePath;
  return AsDir(file.parent_path());
}

std::optional<NavKey> KeyOf(SDL_Scancode code) {
  // The game keys sit on the keyboard as the buttons on the screen.
  switch (code) {
    case SDL_SCANCODE_Q:
      return NavKey::Button0;
    case SDL_SCANCODE_W:
      return NavKey::Button1;
    case SDL_SCANCODE_A:
      return NavKey::Button2;
    case SDL_SCANCODE_S:
      return NavKey::Button3;
    case SDL_SCANCODE_SPACE:
      return NavKey::Centre;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      return NavKey::Back;
    case SDL_SCANCODE_UP:
      return NavKey::Up;
    case SDL_SCANCODE_DOWN:
      return NavKey::Down;
    case SDL_SCANCODE_LEFT:
      return NavKey::Left;
    case SDL_SCANCODE_RIGHT:
      return NavKey::Right;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return NavKey::Enter;
    default:
      return std::nullopt;
  }
}

InputRouter::PointerId FingerPointer(SDL_TouchID touch, SDL_FingerID finger) {
  return static_cast<InputRouter::PointerId>((static_cast<std::uint64_t>(touch) << 20) ^
                                             static_cast<std::uint64_t>(finger));
}

// Whether the machine has a graphics device. Without one, OpenGL is a software rasteriser that keeps some 60
// MB of LLVM resident (and takes longer to start); SDL's own software renderer draws the same screen at a
// fraction of that.
bool HasGraphicsDevice() {
#ifdef __linux__
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

// A small picture of the board for the window's icon.
void SetIcon(SDL_Window* window) {
  constexpr int kSide = 64;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  const Uint32 colours[4] = {
      SDL_MapRGBA(icon->format, 240, 200, 30, 255), SDL_MapRGBA(icon->format, 40, 180, 70, 255),
      SDL_MapRGBA(icon->format, 220, 50, 50, 255), SDL_MapRGBA(icon->format, 40, 90, 220, 255)};
  const Uint32 centre = SDL_MapRGBA(icon->format, 40, 40, 52, 255);
  SDL_LockSurface(icon);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * icon->pitch);
    for (int x = 0; x < kSide; ++x) {
      const float dx = static_cast<float>(x) - kSide / 2.0f + 0.5f,
                  dy = static_cast<float>(y) - kSide / 2.0f + 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > kSide / 2.0f) {
        row[x] = 0;
      } else if (r < kSide / 5.0f) {
        row[x] = centre;
      } else {
        row[x] = colours[(dy < 0 ? 0 : 2) + (dx < 0 ? 0 : 1)];
      }
    }
  }
  SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// Whether SDL's video driver shows a window to someone. Its offscreen and dummy drivers show nothing: SDL
// falls back to them when it finds no display, and the game takes them only when SDL_VIDEODRIVER names them.
bool IsDisplay(const char* driver) {
  if (driver == nullptr) return false;
  const std::string_view name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  // SDL_VIDEODRIVER may list several drivers, separated by commas.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view list = asked != nullptr ? asked : "";
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

}  // namespace

DesktopApp::SdlSession::SdlSession(const std::string& resources) {
  // A touch counts as a touch only, never also as a mouse click, and the mouse never as a touch.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The first click on a window that is not focused plays too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Vorlune");
  // In a Wayland session the window is the compositor's own, sharp at any scale, where XWayland's is drawn
  // at scale 1 and enlarged. SDL 2.26 tries X11 first; SDL_VIDEODRIVER in the environment still decides.
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0')
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  // On X11, SDL opens an input method, and libX11 then reads the locale's whole compose table (half a
  // megabyte of text for the UTF-8 locales, parsed a character at a time): about half of SDL_Init's time; on
  // Wayland, libxkbcommon reads it. The game takes no text input, only keys, so unless the player named a
  // compose file it is given its own, which holds no sequence (a file: libxkbcommon does not take /dev/null).
  // Set here, before the first thread starts: the environment is not safe to change while others read it.
  if (!resources.empty()) setenv("XCOMPOSEFILE", (resources + "no-compose").c_str(), 0);
  // Without a graphics device SDL draws on Wayland through Mesa's software OpenGL (llvmpipe), which starts a
  // rasteriser thread for every core. Four draw a frame of a window on a tall 4K screen at scale 2 in 12 ms
  // (fifteen in 7 ms), and the resting screen's frames then take about a third less of the processor: more
  // only cost their coordination. Set only as a default.
  if (!HasGraphicsDevice() && std::thread::hardware_concurrency() > kSoftwareGlThreads)
    setenv("LP_NUM_THREADS", std::to_string(kSoftwareGlThreads).c_str(), 0);
}

bool DesktopApp::SdlSession::StartVideo() {
  video = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  return video;
}

DesktopApp::SdlSession::~SdlSession() {
  if (TTF_WasInit() > 0) TTF_Quit();
  SDL_Quit();
}

DesktopApp::DesktopApp(const Options& options) : clock_(options.clock ? options.clock : MachineClock()) {
  // Without a display there is no game: nothing else starts and the store is not touched.
  if (!StartDisplay()) return;
  console_.Info("Vorlune " + app_.Version());
  audio_ = std::make_unique<SdlAudio>(console_);
  haptics_ = std::make_unique<SdlHaptics>();  // finds its device after the first frame

  // The store opens and the screens are built, and the font is read, on threads of their own while the
  // window and its renderer are made; the first frame waits for them. A recording reads the store before
  // the game touches it, so there the screens are built after it began.
  const auto seed = static_cast<std::uint64_t>(SDL_GetPerformanceCounter()) ^
                    static_cast<std::uint64_t>(std::time(nullptr));
  const bool recording = !options.recordPath.empty();
  std::future<std::unique_ptr<Scene>> building =
      OpenStore(options.storePath, recording ? std::nullopt : std::optional(seed));
  if (TTF_Init() != 0) console_.Error(std::string("no text rendering (") + TTF_GetError() + ")");
  std::future<SdlRenderer::LoadedFont> font =
      std::async(std::launch::async, SdlRenderer::LoadedFont::Load, resources_ + "fonts/DejaVuSans.ttf");
  if (!OpenWindow()) return;
  if (resources_.empty()) {
    console_.Error("the resource folder was not found: texts are not shown");
  } else {
    console_.Info("resources: " + resources_);
  }
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, font.get(), console_, clock_);

  std::unique_ptr<Scene> scene = building.valid() ? building.get() : nullptr;
  if (recording) {
    // Before the game touches the store: the replay starts from what it holds now.
    recorder_ = std::make_unique<SessionRecorder>(options.recordPath, console_);
    recorder_->Begin(seed, *store_, app_.DeviceLanguage(), DesktopBackendsScript());
    scene = BuildScene(seed);
  }
  StartGame(std::move(scene));
}

bool DesktopApp::StartDisplay() {
  if (!sdl_.StartVideo()) {
    console_.Error(std::string("no display found (") + SDL_GetError() + "): the game cannot start");
    return false;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); !IsDisplay(driver)) {
    console_.Error(std::string("no display found (SDL offers only its ") + driver +
                   " video, which shows nothing; SDL_VIDEODRIVER=" + driver +
                   " runs the game so): the game cannot start");
    return false;
  }
  return true;
}

std::unique_ptr<Scene> DesktopApp::BuildScene(std::uint64_t seed) {
  auto scene = std::make_unique<Scene>(Platform{*audio_, *haptics_, console_, app_, *store_}, seed);
  BuildLayout(*scene, backends_.Backends(), resources_);
  scene->Load();
  return scene;
}

std::future<std::unique_ptr<Scene>> DesktopApp::OpenStore(std::string storePath,
                                                          std::optional<std::uint64_t> sceneSeed) {
  if (storePath.empty()) {
    if (char* folder = SDL_GetPrefPath("", "vorlune")) {
      storePath = std::string(folder) + "preferences.sqlite";
      SDL_free(folder);
    }
  }
  if (storePath.empty()) {
    console_.Error(std::string("no folder for the preferences (") + SDL_GetError() +
                   "): they are kept for this run only");
    store_ = std::make_unique<MemoryStore>();
    if (!sceneSeed) return {};
    return std::async(std::launch::async, [this, seed = *sceneSeed] { return BuildScene(seed); });
  }
  app_.SetDataFolder(StoreFolder(storePath));
  return std::async(std::launch::async, [this, sceneSeed, storePath] {
    auto sqlite = std::make_unique<SqliteStore>(storePath, console_, PlayerPreferences::StoredKeys());
    sqlite_ = sqlite.get();
    store_ = std::move(sqlite);
    return sceneSeed ? BuildScene(*sceneSeed) : nullptr;
  });
}

bool DesktopApp::OpenWindow() {
  // Portrait 9:16, as tall as most of the screen allows.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
  const WindowSize first = FirstWindowSize(usable.w, usable.h);
  window_ = SDL_CreateWindow("Vorlune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.width,
                             first.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    console_.Error(std::string("no window (") + SDL_GetError() + "): the game cannot start");
    return false;
  }
  console_.Info(std::string("video: ") + SDL_GetCurrentVideoDriver());
  SetIcon(window_);
  if (!HasGraphicsDevice()) {
    // Set as defaults: SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment still decide.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // Draw calls are queued and run together when the frame is presented: asking for a renderer by name
  // (above) would otherwise run each call on its own, and the software renderer pays for every one.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // No vsync: presenting must never hold back input; the loop paces frames itself.
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (sdlRenderer_ == nullptr) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdlRenderer_ == nullptr) {
    console_.Error(std::string("no renderer (") + SDL_GetError() + "): the game cannot start");
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
    console_.Info(std::string("renderer: ") + info.name);
    partialPresent_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  restDecorationPeriod_sec_ = !partialPresent_ && !HasGraphicsDevice() ? kSoftwareGlRestDecorationPeriod_sec
                                                                       : kRestDecorationPeriod_sec;
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    framePeriod_sec_ = 1.0 / mode.refresh_rate;
  return true;
}

void DesktopApp::StartGame(std::unique_ptr<Scene> scene) {
  input_ = std::make_unique<PlayerInput>(*scene);
  if (recorder_ && recorder_->Recording())
    input_->onDelivered = [recorder = recorder_.get()](const InputEvent& event) { recorder->Input(event); };
  scene_ = std::move(scene);
  // Reads check for another copy's writes once a frame.
  if (sqlite_ != nullptr) sqlite_->SetFrameClock([scene = scene_.get()] { return scene->FrameCount(); });
  UpdateOrientation();
  lastStep_sec_ = clock_();
  nextFrame_sec_ = lastStep_sec_;
}

DesktopApp::~DesktopApp() {
  input_.reset();
  scene_.reset();
  recorder_.reset();
  if (sqlite_ != nullptr) sqlite_->SetFrameClock(nullptr);
  if (sqlite_ != nullptr) sqlite_->Checkpoint();
  renderer_.reset();
  if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  haptics_.reset();
  audio_.reset();
}

int DesktopApp::Run() {
  if (!Ready()) return 1;
  while (Pump()) {
  }
  return 0;
}

bool DesktopApp::Pump(int longestWait_ms) {
  if (!Ready()) return false;
  const double now = clock_();
  // How long to wait for an event: -1 for as long as it takes.
  int wait_ms = 0;
  if (framesRun_ == 0) {
    // The first frame is drawn before the events of the window's making are read: reading them waits on the
    // display, which the first frame does not need; they are read right after it.
  } else if (background_) {
    wait_ms = 500;  // nothing to draw: sleep until something happens
  } else if (std::isinf(nextFrame_sec_)) {
    wait_ms = -1;
  } else if (now < nextFrame_sec_) {
    wait_ms = std::max(1, static_cast<int>(std::ceil((nextFrame_sec_ - now) * 1000.0)));
  }
  if (longestWait_ms >= 0 && (wait_ms < 0 || wait_ms > longestWait_ms)) wait_ms = longestWait_ms;
  SDL_Event event;
  bool got = false;
  if (framesRun_ > 0) {
    got = (wait_ms < 0   ? SDL_WaitEvent(&event)
           : wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms)
                         : SDL_PollEvent(&event)) == 1;
  }
  if (got && resting_) {
    // An event ends the rest: its frame is due now, as any frame.
    resting_ = false;
    nextFrame_sec_ = clock_();
  }
  while (got) {
    HandleEvent(event);
    got = SDL_PollEvent(&event) == 1;
  }
  if (!running_) return false;

  const bool due = clock_() >= nextFrame_sec_;
  if (!background_ && (due || pressWaiting_)) {
    pressWaiting_ = false;
    restStep_ = due && resting_;
    DrawFrame();
    restStep_ = false;
    if (due) {
      const double after = clock_();
      resting_ = ticked_ && calmFrames_ >= kRestAfterFrames && NoGameRunning(*scene_);
      if (resting_) {
        if (!restedYet_) console_.Info("first rest: frames run only for an event or when something is due");
        restedYet_ = true;
        nextFrame_sec_ = NextRestingFrame(after);
      } else {
        nextFrame_sec_ += framePeriod_sec_;
        if (nextFrame_sec_ < after) nextFrame_sec_ = after + framePeriod_sec_;  // fell behind: start afresh
      }
    }
  }
  // What the first frame does not need starts once it is shown.
  if (framesShown_ > 0 && !background_) {
    if (!audio_->OpenAttempted()) audio_->OpenDevice();
    if (!haptics_->Searched()) haptics_->FindDevice(console_);
  }
  // The store's log is copied back (with a sync) only in frames outside a game.
  if (sqlite_ != nullptr && sqlite_->CheckpointDue() && !background_)
    sqlite_->CheckpointWhenIdle(NoGameRunning(*scene_));
  return running_;
}

double DesktopApp::NextRestingFrame(double now) const {
  const auto in = [now](double seconds) { return now + std::max(seconds, 0.0); };
  double next = decorationsMoving_ ? in(restDecorationPeriod_sec_) : kNever;
  const double sequenceDue = scene_->Sequences().NextDue();
  if (std::isfinite(sequenceDue))
    next = std::min(next, in(std::min(sequenceDue - scene_->Time(), kRestLongestStep_sec)));
  return next;
}

void DesktopApp::StepFrame() {
  const double now = clock_();
  const double dt = std::min(now - lastStep_sec_, restStep_ ? kRestLongestStep_sec : Scene::kLongestStep_sec);
  lastStep_sec_ = now;
  const double sequenceDue = scene_->Sequences().NextDue();
  const std::uint64_t ticks = scene_->FixedTicks();
  scene_->Step(dt);
  // A step's frame shows what it did only when it ran a fixed tick (decorations move on ticks) and woke no
  // timed sequence: sequences run after the frame's ticks, and what they set going moves from the next tick
  // on (a pop-up whose time is up leaves then). The loop starts a rest only after a tick, and a woken
  // sequence starts the count of calm frames afresh.
  ticked_ = scene_->FixedTicks() != ticks;
  sequenceWoke_ = sequenceDue <= scene_->Time();
  if (recorder_) recorder_->Frame(dt);
  ++framesRun_;
  audio_->Collect();
}

void DesktopApp::DrawFrame() {
  // The window's shape as it is now, arranged in this frame's input step.
  UpdateOrientation();
  const Orientation shown = input_->Arrangement().Current();
  StepFrame();
  if (input_->Arrangement().Current() != shown) redraw_ = true;
  const Letterbox box = CurrentLetterbox();
  SDL_Rect changed{0, 0, 0, 0};
  if (!redraw_) {
    changed = renderer_->Changed(*scene_, box);
    calmFrames_ = renderer_->LastChange().decorationsOnly && !sequenceWoke_ ? calmFrames_ + 1 : 0;
    decorationsMoving_ = renderer_->LastChange().decorationsMoving;
    if (SDL_RectEmpty(&changed)) return;
  } else {
    calmFrames_ = 0;
  }
  if (partialPresent_ && !redraw_) {
    // The software renderer draws into the window's own surface, which keeps the last frame: only the part
    // that changed is drawn again and handed to the window.
    renderer_->Draw(*scene_, box, &changed);
    SDL_RenderFlush(sdlRenderer_);
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  } else {
    renderer_->Draw(*scene_, box);
    SDL_RenderPresent(sdlRenderer_);
  }
  redraw_ = false;
  if (framesShown_++ == 0) console_.Info("first frame shown");
}

void DesktopApp::UpdateOrientation() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  // A minimised window reports nothing: it keeps the arrangement it had.
  if (w <= 0 || h <= 0) return;
  const Orientation orientation = OrientationOf(w, h);
  if (orientation == shape_) return;
  shape_ = orientation;
  input_->Post(InputEvent::ShapeOf(orientation));
}

Letterbox DesktopApp::CurrentLetterbox() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  const Vec2 screen = input_->Arrangement().ScreenSize();
  return Letterbox::Fit(w, h, screen.x, screen.y, Letterbox::kMaxScale);
}

Vec2 DesktopApp::FromWindow(float x, float y) const {
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  SDL_GetRendererOutputSize(sdlRenderer_, &outputW, &outputH);
  // High-DPI: the output may have more pixels than the window has coordinates.
  const float sx = windowW > 0 ? static_cast<float>(outputW) / static_cast<float>(windowW) : 1.0f;
  const float sy = windowH > 0 ? static_cast<float>(outputH) / static_cast<float>(windowH) : 1.0f;
  // Points arrive after the shape posted last.
  const Vec2 screen = LogicalScreenSize(shape_);
  return Letterbox::Fit(outputW, outputH, screen.x, screen.y, Letterbox::kMaxScale)
      .ToLogical({x * sx, y * sy});
}

Vec2 DesktopApp::FromFinger(float x, float y) const {
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &outputW, &outputH);
  // Points arrive after the shape posted last.
  const Vec2 screen = LogicalScreenSize(shape_);
  return Letterbox::Fit(outputW, outputH, screen.x, screen.y, Letterbox::kMaxScale)
      .ToLogical({x * static_cast<float>(outputW), y * static_cast<float>(outputH)});
}

void DesktopApp::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      running_ = false;
      return;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      EnterBackground();
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      LeaveBackground();
      return;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0) audio_->DeviceRemoved(event.adevice.which);
      return;
    default:
      break;
  }
  if (background_) return;  // a paused game takes no input
  const auto mouse = [this](Kind kind, int x, int y) {
    pressWaiting_ = pressWaiting_ || kind != Kind::PointerMove;
    input_->Post(
        InputEvent::Pointer(kind, kMousePointer, FromWindow(static_cast<float>(x), static_cast<float>(y))));
  };
  const auto finger = [this](Kind kind, const SDL_TouchFingerEvent& f) {
    pressWaiting_ = pressWaiting_ || kind != Kind::PointerMove;
    input_->Post(InputEvent::Pointer(kind, FingerPointer(f.touchId, f.fingerId), FromFinger(f.x, f.y)));
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
        mouse(event.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp, event.button.x,
              event.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK) != 0)
        mouse(Kind::PointerMove, event.motion.x, event.motion.y);
      break;
    case SDL_FINGERDOWN:
      finger(Kind::PointerDown, event.tfinger);
      break;
    case SDL_FINGERMOTION:
      finger(Kind::PointerMove, event.tfinger);
      break;
    case SDL_FINGERUP:
      finger(Kind::PointerUp, event.tfinger);
      break;
    case SDL_KEYDOWN:
      if (const auto key = KeyOf(event.key.keysym.scancode)) {
        if (event.key.repeat == 0 || RepeatsWhenHeld(*key)) {
          input_->Post(InputEvent::Key(Kind::KeyDown, *key));
          pressWaiting_ = true;
        }
      }
      break;
    case SDL_KEYUP:
      if (const auto key = KeyOf(event.key.keysym.scancode)) {
        input_->Post(InputEvent::Key(Kind::KeyUp, *key));
        pressWaiting_ = true;
      }
      break;
    default:
      break;
  }
}

void DesktopApp::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      EnterBackground();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      LeaveBackground();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      running_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Points that follow arrive on the new shape's screen.
      UpdateOrientation();
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Releases that happen elsewhere never arrive: let go of everything held.
      input_->Post(InputEvent::Of(Kind::LetGo));
      break;
    default:
      break;
  }
}

void DesktopApp::EnterBackground() {
  if (background_) return;
  background_ = true;
  // The game lets go of what is held and stands still in the frame run for it now.
  input_->Post(InputEvent::Of(Kind::Background));
  StepFrame();
  audio_->SetPaused(true);
  if (sqlite_ != nullptr) sqlite_->Checkpoint();
}

void DesktopApp::LeaveBackground() {
  if (!background_) return;
  background_ = false;
  // Delivered by the next frame, which does not count the time away.
  input_->Post(InputEvent::Of(Kind::Foreground));
  audio_->SetPaused(false);
  redraw_ = true;
  lastStep_sec_ = clock_();
  nextFrame_sec_ = lastStep_sec_;
}

}  // namespace vorlune
