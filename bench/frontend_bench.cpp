// The desktop game under Xvfb (started here), each figure against its budget and a reference from the same
// run: cold start against a bare SDL2 program that does what the game's first frame needs (1.3 x); the time
// from an input event (pushed into SDL, or a real X key event through XTest) to the first sample of its tone
// handed to the audio device, also for the first key after five seconds of silence (p99 within one device
// buffer and a millisecond, at most 1 % of the presses over, none lost); and the peak resident memory of a
// running game beside the bare program's (60 MB).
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
#include "judge.h"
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

using bench::Bound;
using bench::Reference;
using bench::Samples;
using testing::ChildProcess;

constexpr double kColdStartRatioBudget = 1.3;
constexpr double kOverBudgetShareBudget_pct = 1.0;
constexpr double kPeakMemoryBudget_MB = 60.0;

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

// The bare program as the game is started here: with SDL's software renderer where the game picks it.
std::vector<std::string> BareProgram(bool wait = false) {
  std::vector<std::string> argv{BARE_SDL_WINDOW, "--font", VORLUNE_FONT};
  if (!fs::exists("/dev/dri") && !fs::exists("/dev/nvidia0")) argv.emplace_back("--software");
  if (wait) argv.emplace_back("--wait");
  return argv;
}

// The peak resident set of a running process, in MB.
double PeakResidentMB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  double peak_MB = 0.0;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) peak_MB = std::atof(line.c_str() + 6) / 1024.0;
  }
  return peak_MB;
}

// Takes turns: the bare program (with the renderer the game picks here: SDL's software renderer when there
// is no graphics device) and the game, with a pause before each start so that one program's exit does not
// slow the next one's start. The game starts on an empty store (a first run: the store is created) or, with
// the argument 1, on the store its first start left (a returning player). The manual time is the game's; the
// budget is the ratio of the medians, 1.3.
void BM_ColdStartVsBareSdl(benchmark::State& state) {
  const bool returning = state.range(0) == 1;
  const std::string figure = std::string("cold start to the first frame, ") +
                             (returning ? "a returning player" : "a first run") +
                             ", p50 over the bare program's";
  const std::string& display = SharedDisplay();
  if (display.empty()) {
    state.SkipWithError("Xvfb did not start");
    bench::NotMeasured(figure, "Xvfb did not start");
    return;
  }
  const std::string kept = FreshFolder();
  if (returning) StartToFirstFrame_ms({VORLUNE_BINARY}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + kept});
  Samples bare, game;
  for (auto _ : state) {
    const std::string data = returning ? kept : FreshFolder();
    const std::vector<std::string> env{"DISPLAY=" + display, "XDG_DATA_HOME=" + data};
    std::this_thread::sleep_for(300ms);
    const double bare_ms = StartToFirstFrame_ms(BareProgram(), env);
    std::this_thread::sleep_for(300ms);
    const double game_ms = StartToFirstFrame_ms({VORLUNE_BINARY}, env);
    if (!returning) fs::remove_all(data);
    if (bare_ms < 0 || game_ms < 0) {
      state.SkipWithError("a program did not show its first frame");
      bench::Failed(figure, "a program did not show its first frame");
      fs::remove_all(kept);
      return;
    }
    bare.Add(bare_ms);
    game.Add(game_ms);
    state.SetIterationTime(game_ms / 1000.0);
  }
  fs::remove_all(kept);
  bare.Report(state, "bare", "ms");
  game.Report(state, "game", "ms");
  state.counters["ratio_p50"] = game.Quantile(0.5) / bare.Quantile(0.5);
  state.counters["ratio_p99"] = game.Quantile(0.99) / bare.Quantile(0.99);
  char gameP50[64];
  std::snprintf(gameP50, sizeof gameP50, "the bare program's p50 (the game's: %.1f ms)", game.Quantile(0.5));
  bench::Judge(figure, game.Quantile(0.5) / bare.Quantile(0.5), "x", Bound::AtMost, kColdStartRatioBudget,
               {gameP50, bare.Quantile(0.5), "ms"});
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
// With silence:0, a thousand presses land anywhere in the frame and in the audio buffer; with silence:1,
// twelve presses each come after five seconds of silence, when the audio thread rests. Each is timed from
// just before it is sent to the end of the audio callback that started its tone, and every press counts: one
// whose tone has not started after a second counts as that second. The manual time is the p99; the budget is
// one buffer and a millisecond, for at most 1 % of the presses, and no press lost.
void BM_InputToToneLatency(benchmark::State& state) {
  const bool xtest = state.range(0) == 1;
  const bool silence = state.range(1) == 1;
  const std::string what = std::string("tap to tone, ") + (xtest ? "XTest key events" : "SDL_PushEvent") +
                           (silence ? ", the first key after 5 s of silence" : "");
  const std::string noted =
      std::string("tap to tone, ") + (xtest ? "XTest key events" : "SDL_PushEvent") + ", p99";
  const std::string& display = SharedDisplay();
  if (display.empty()) {
    state.SkipWithError("Xvfb did not start");
    bench::NotMeasured(what, "Xvfb did not start");
    return;
  }
#if !VORLUNE_BENCH_XTEST
  if (xtest) {
    state.SkipWithError("built without libXtst (apt-get install libxtst-dev, then configure again)");
    bench::NotMeasured(what, "built without libXtst (apt-get install libxtst-dev, then configure again)");
    return;
  }
#endif
  const std::string data = FreshFolder();
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // No sound card here: the dummy driver calls back at the pace of a real device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int presses = silence ? 12 : 1000;
  for (auto _ : state) {
    Samples latency_ms;
    int bufferFrames = 0;
    int lost = 0;
    int awake = 0;  // presses after silence that found the audio thread at work
    {
      DesktopApp app;
      for (int i = 0; i < 20 && app.Ready() && !app.Audio().OpenAttempted(); ++i)
        app.Pump(50);  // the device opens once the first frame is shown
      if (!app.Ready() || !app.Audio().Open()) {
        state.SkipWithError("the game did not start with audio");
        bench::Failed(what, "the game did not start with audio");
        return;
      }
      bufferFrames = app.Audio().BufferFrames();
      const SdlAudio& audio = app.Audio();
      const Mixer& mixer = audio.GetMixer();
      std::unique_ptr<KeySender> keys = xtest ? KeySender::Xtest(display, app.Window()) : KeySender::Sdl();
      if (keys == nullptr) {
        state.SkipWithError("the X server has no XTest extension, or the window was not found");
        bench::NotMeasured(what, "the X server has no XTest extension, or the window was not found");
        return;
      }
      std::atomic<bool> done{false};
      std::thread presser([&] {
        std::this_thread::sleep_for(1500ms);  // past the welcome jingle
        std::mt19937 random(7);
        for (int i = 0; i < presses; ++i) {
          if (silence) {
            std::this_thread::sleep_for(5s);
            if (!audio.Resting()) ++awake;
          }
          const std::uint64_t before = mixer.VoicesStarted();
          const auto sent = Clock::now();
          keys->Send(true);
          const auto sent_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch());
          while (mixer.VoicesStarted() == before && Clock::now() - sent < 1s)
            std::this_thread::sleep_for(50us);
          if (mixer.VoicesStarted() == before) {
            ++lost;
            latency_ms.Add(1000.0);
          } else {
            latency_ms.Add(static_cast<double>(mixer.LastVoiceStartNs() - sent_ns.count()) / 1e6);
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
    const double buffer_ms = 1000.0 * bufferFrames / 44100.0;
    const double budget_ms = buffer_ms + 1.0;
    state.SetIterationTime(latency_ms.Quantile(0.99) / 1000.0);
    latency_ms.Report(state, "latency", "ms");
    state.counters["lost"] = lost;
    state.counters["over_budget_pct"] = latency_ms.PercentAbove(budget_ms);
    state.counters["buffer_ms"] = buffer_ms;
    state.counters["budget_ms"] = budget_ms;
    const Reference buffer("the device's buffer in this run", buffer_ms, "ms");
    const Reference reference = silence ? Reference::Noted(noted, "ms") : buffer;
    bench::Judge(what + ", p99", latency_ms.Quantile(0.99), "ms", Bound::AtMost, budget_ms, reference);
    bench::Judge(what + ", share of the presses over the budget", latency_ms.PercentAbove(budget_ms), "%",
                 Bound::AtMost, kOverBudgetShareBudget_pct, reference);
    bench::Judge(what + ", presses lost", lost, "", Bound::Exactly, 0, reference);
    if (silence) {
      bench::Judge(what + ", presses that found the audio thread awake", awake, "", Bound::Exactly, 0,
                   reference);
    } else {
      bench::Note(noted, latency_ms.Quantile(0.99));
    }
  }
  state.SetLabel(what);
  fs::remove_all(data);
}
BENCHMARK(BM_InputToToneLatency)
    ->ArgNames({"press", "silence"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The game as a player runs it: started, a game begun by a click on the centre, keys played, menu opened; the
// peak resident set is read from the kernel while it still runs, beside the bare program's once it shows its
// frame.
void BM_PeakResidentMemory(benchmark::State& state) {
  const std::string figure = "peak resident memory of the game";
  const std::string& display = SharedDisplay();
  if (display.empty()) {
    state.SkipWithError("Xvfb did not start");
    bench::NotMeasured(figure, "Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    const std::string data = FreshFolder();
    double bare_MB = 0.0;
    {
      const auto bare =
          ChildProcess::Piped(BareProgram(true), {"DISPLAY=" + display, "XDG_DATA_HOME=" + data});
      if (bare && bare->WaitForLine("first frame shown", 30s)) bare_MB = PeakResidentMB(bare->Pid());
    }
    const auto game = ChildProcess::Piped({VORLUNE_BINARY}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + data});
    if (!game || !game->WaitForLine("first frame shown", 30s)) {
      state.SkipWithError("the game did not start");
      bench::Failed(figure, "the game did not start");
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
    const double peak_MB = PeakResidentMB(game->Pid());
    state.SetIterationTime(peak_MB);  // shown as the "time" column, in MB
    state.counters["peak_rss_MB"] = peak_MB;
    state.counters["bare_peak_rss_MB"] = bare_MB;
    state.counters["budget_MB"] = kPeakMemoryBudget_MB;
    bench::Judge(figure, peak_MB, "MB", Bound::AtMost, kPeakMemoryBudget_MB,
                 {"the bare program's, at its first frame", bare_MB});
    fs::remove_all(data);
  }
}
BENCHMARK(BM_PeakResidentMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorlune
