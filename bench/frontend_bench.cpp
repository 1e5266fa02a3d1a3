// The desktop game under Xvfb (started here): cold start against a bare SDL2 window, the time from an input
// event (pushed into SDL, or a real X key event through XTest) to the first sample of its tone handed to the
// audio device, and the peak resident memory of a running game.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/app.h"
#include "support/child_process.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if VORLUNE_BENCH_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace vorlune {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testing::ChildProcess;

// Presses the Q key (the first game key) and lets it go, from a thread other than the game's.
class KeySender {
 public:
  virtual ~KeySender() = default;
  virtual void Send(bool down) = 0;

  static std::unique_ptr<KeySender> Sdl();
  // Null when the server has no XTest or the window cannot be given the keyboard focus.
  static std::unique_ptr<KeySender> Xtest(const std::string& display, SDL_Window* window);
};

class SdlKeys : public KeySender {
 public:
  void Send(bool down) override {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_Q;
    SDL_PushEvent(&e);
  }
};

std::unique_ptr<KeySender> KeySender::Sdl() {
  return std::make_unique<SdlKeys>();
}

#if VORLUNE_BENCH_XTEST
// A connection of its own to the server, used from the presser's thread only.
class XtestKeys : public KeySender {
 public:
  explicit XtestKeys(Display* x) : x_(x), q_(XKeysymToKeycode(x, XK_q)) {}
  ~XtestKeys() override { XCloseDisplay(x_); }
  void Send(bool down) override {
    XTestFakeKeyEvent(x_, q_, down ? True : False, CurrentTime);
    XFlush(x_);
  }

 private:
  Display* x_;
  KeyCode q_;
};

std::unique_ptr<KeySender> KeySender::Xtest(const std::string& display, SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x, &event, &error, &major, &minor)) {
    XCloseDisplay(x);
    return nullptr;
  }
  // No window manager runs on the server: the game's window is given the keyboard focus here.
  XSetInputFocus(x, wm.info.x11.window, RevertToParent, CurrentTime);
  XSync(x, False);
  return std::make_unique<XtestKeys>(x);
}
#else
std::unique_ptr<KeySender> KeySender::Xtest(const std::string&, SDL_Window*) {
  return nullptr;
}
#endif

// One Xvfb for the whole run.
const std::string& SharedDisplay() {
  static testing::XvfbServer xvfb;
  return xvfb.Display();
}

std::string FreshFolder() {
  std::string pattern = (fs::temp_directory_path() / "vorlune-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
}

double StartToFirstFrame_ms(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const auto start = Clock::now();
  const auto child = ChildProcess::Piped(argv, env);
  if (!child || !child->WaitForLine("first frame shown", 30s)) return -1.0;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value below which `share` of the samples lie (0.5: the median), on sorted samples.
double Quantile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0.0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

// p50, p99 and the largest sample of one program, as counters named PREFIX_p50_ms and so on.
void ReportSpread(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters[prefix + "_p50_ms"] = Quantile(ms, 0.5);
  state.counters[prefix + "_p99_ms"] = Quantile(ms, 0.99);
  state.counters[prefix + "_max_ms"] = ms.empty() ? 0.0 : ms.back();
}

// Takes turns: the bare program with SDL's default renderer, the bare program with the renderer the game
// picks here (SDL's software renderer when there is no graphics device), and the game, with a pause before
// each start so that one program's exit does not slow the next one's start. The game starts on an empty
// store (a first run: the store is created) or, with the argument 1, on the store its first start left (a
// returning player). The manual time is the game's; `ratio_p50` and `ratio_p99` compare it with the
// like-for-like bare program's (budget: 1.3). The game gives libX11 an empty compose table (it takes no text
// input); `own_ratio_p50` compares it with the bare program started the same way, which shows what the game
// itself adds to SDL's start.
void BM_ColdStartVsBareSdl(benchmark::State& state) {
  const std::string& display = SharedDisplay();
  if (display.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const bool returning = state.range(0) == 1;
  const bool software = !fs::exists("/dev/dri") && !fs::exists("/dev/nvidia0");
  const std::string kept = FreshFolder();
  if (returning) StartToFirstFrame_ms({VORLUNE_BINARY}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + kept});
  std::vector<double> bareDefault, bare, bareNoCompose, game;
  for (auto _ : state) {
    const std::string data = returning ? kept : FreshFolder();
    const std::vector<std::string> env{"DISPLAY=" + display, "XDG_DATA_HOME=" + data};
    std::this_thread::sleep_for(300ms);
    bareDefault.push_back(StartToFirstFrame_ms({BARE_SDL_WINDOW}, env));
    if (software) std::this_thread::sleep_for(300ms);
    const std::vector<std::string> bareArgs = software
                                                  ? std::vector<std::string>{BARE_SDL_WINDOW, "--software"}
                                                  : std::vector<std::string>{BARE_SDL_WINDOW};
    bare.push_back(software ? StartToFirstFrame_ms(bareArgs, env) : bareDefault.back());
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> noCompose = env;
    noCompose.push_back("XCOMPOSEFILE=/dev/null");
    bareNoCompose.push_back(StartToFirstFrame_ms(bareArgs, noCompose));
    std::this_thread::sleep_for(300ms);
    game.push_back(StartToFirstFrame_ms({VORLUNE_BINARY}, env));
    if (!returning) fs::remove_all(data);
    if (bareDefault.back() < 0 || bare.back() < 0 || bareNoCompose.back() < 0 || game.back() < 0) {
      state.SkipWithError("a program did not show its first frame");
      fs::remove_all(kept);
      return;
    }
    state.SetIterationTime(game.back() / 1000.0);
  }
  fs::remove_all(kept);
  ReportSpread(state, "bare_default", bareDefault);
  ReportSpread(state, "bare", bare);
  ReportSpread(state, "bare_no_compose", bareNoCompose);
  ReportSpread(state, "game", game);
  std::sort(bare.begin(), bare.end());
  std::sort(bareNoCompose.begin(), bareNoCompose.end());
  std::sort(game.begin(), game.end());
  state.counters["ratio_p50"] = Quantile(game, 0.5) / Quantile(bare, 0.5);
  state.counters["ratio_p99"] = Quantile(game, 0.99) / Quantile(bare, 0.99);
  state.counters["own_ratio_p50"] = Quantile(game, 0.5) / Quantile(bareNoCompose, 0.5);
}
BENCHMARK(BM_ColdStartVsBareSdl)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Key presses made from another thread while the game's loop runs as it does for a player: pushed into SDL's
// queue (press:0), or (press:1, when built with libXtst) sent to the X server as a real key event through
// XTest on a connection of their own, so that the server, the socket and SDL's event pump are on the way.
// Each is timed from just before it is sent to the end of the audio callback that started its tone, and
// every press counts: one whose tone has not started after a second counts as that second. The manual time
// is the p99; the budget is one buffer and a millisecond, for at most 1 % of the presses.
void BM_InputToToneLatency(benchmark::State& state) {
  const bool xtest = state.range(0) == 1;
  const std::string& display = SharedDisplay();
  if (display.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
#if !VORLUNE_BENCH_XTEST
  if (xtest) {
    state.SkipWithError("built without libXtst (apt-get install libxtst-dev, then configure again)");
    return;
  }
#endif
  const std::string data = FreshFolder();
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // No sound card here: the dummy driver calls back at the pace of a real device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (auto _ : state) {
    std::vector<double> latency_ms;
    int bufferFrames = 0;
    int lost = 0;
    {
      DesktopApp app;
      for (int i = 0; i < 20 && app.Ready() && !app.Audio().OpenAttempted(); ++i)
        app.Pump(50);  // the device opens once the first frame is shown
      if (!app.Ready() || !app.Audio().Open()) {
        state.SkipWithError("the game did not start with audio");
        return;
      }
      bufferFrames = app.Audio().BufferFrames();
      const Mixer& mixer = app.Audio().GetMixer();
      std::unique_ptr<KeySender> keys = xtest ? KeySender::Xtest(display, app.Window()) : KeySender::Sdl();
      if (keys == nullptr) {
        state.SkipWithError("the X server has no XTest extension, or the window was not found");
        return;
      }
      std::atomic<bool> done{false};
      std::thread presser([&] {
        std::this_thread::sleep_for(1500ms);  // past the welcome jingle
        std::mt19937 random(7);
        for (int i = 0; i < 1000; ++i) {
          const std::uint64_t before = mixer.VoicesStarted();
          const auto sent = Clock::now();
          keys->Send(true);
          const auto sent_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch());
          while (mixer.VoicesStarted() == before && Clock::now() - sent < 1s)
            std::this_thread::sleep_for(50us);
          if (mixer.VoicesStarted() == before) {
            ++lost;
            latency_ms.push_back(1000.0);
          } else {
            latency_ms.push_back(static_cast<double>(mixer.LastVoiceStartNs() - sent_ns.count()) / 1e6);
          }
          keys->Send(false);
          // Presses land anywhere in the frame and in the audio buffer.
          std::this_thread::sleep_for(std::chrono::microseconds(8000 + random() % 17000));
        }
        done = true;
      });
      while (!done.load() && app.Pump(50)) {
      }
      presser.join();
    }
    std::sort(latency_ms.begin(), latency_ms.end());
    const double buffer_ms = 1000.0 * bufferFrames / 44100.0;
    const double budget_ms = buffer_ms + 1.0;
    const auto over = static_cast<double>(latency_ms.end() -
                                          std::upper_bound(latency_ms.begin(), latency_ms.end(), budget_ms));
    state.SetIterationTime(Quantile(latency_ms, 0.99) / 1000.0);
    ReportSpread(state, "latency", latency_ms);
    state.counters["presses"] = static_cast<double>(latency_ms.size());
    state.counters["lost"] = lost;
    state.counters["over_budget_pct"] = 100.0 * over / static_cast<double>(latency_ms.size());
    state.counters["buffer_ms"] = buffer_ms;
    state.counters["budget_ms"] = budget_ms;
  }
  state.SetLabel(xtest ? "XTest key events" : "SDL_PushEvent");
  fs::remove_all(data);
}
BENCHMARK(BM_InputToToneLatency)
    ->ArgName("press")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The game as a player runs it: started, a game begun by a click on the centre, keys played, menu opened; the
// peak resident set is read from the kernel while it still runs.
void BM_PeakResidentMemory(benchmark::State& state) {
  const std::string& display = SharedDisplay();
  for (auto _ : state) {
    const std::string data = FreshFolder();
    const auto game = ChildProcess::Piped({VORLUNE_BINARY}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + data});
    if (!game || !game->WaitForLine("first frame shown", 30s)) {
      state.SkipWithError("the game did not start");
      return;
    }
    const std::string x = "DISPLAY=" + display + " timeout 20 xdotool ";
    const std::string window = x + "search --sync --onlyvisible --name '^Vorlune$' ";
    std::system((window + "windowactivate --sync 2>/dev/null; true").c_str());
    std::system((x + "mousemove --sync 640 540 click 1 >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(4s);
    for (int i = 0; i < 40; ++i) {
      std::system((window + "key --window %1 " + "qwas"[i % 4] + " >/dev/null 2>&1").c_str());
    }
    std::system((window + "key --window %1 Escape >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(1s);
    std::ifstream status("/proc/" + std::to_string(game->Pid()) + "/status");
    std::string line;
    double peak_MB = 0.0;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) peak_MB = std::atof(line.c_str() + 6) / 1024.0;
    }
    state.SetIterationTime(peak_MB);  // shown as the "time" column, in MB
    state.counters["peak_rss_MB"] = peak_MB;
    state.counters["budget_MB"] = 60;
    fs::remove_all(data);
  }
}
BENCHMARK(BM_PeakResidentMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorlune
