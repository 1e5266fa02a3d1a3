// Frames of game logic with the whole layout built, Classic games played through from start to loss, against
// the SQLite store on a scratch file and, in the same run, against the memory store. Every frame is timed on
// its own, the presses that start it included, and counted by what it did: a frame that starts a tone (for
// each wave), the frame that ends a game (the wrong key: its tone and the records written), a frame with no
// game running, and a quiet frame of a running game. Each kind reports p50, p99 and the maximum in
// microseconds; the game ends also report their store writes per game, those asked for and those sent to
// SQLite. Reads check for another copy's writes once a frame, and the store's upkeep follows each frame, as
// in the app. Beside it, what the keys' focus costs a frame on the menu: the renderer asks for the focused
// element twice (its digest and its ring), and with arrow:1 an arrow key also moves the focus each frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_manager.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "platform/store/sqlite_store.h"
#include "screens/layout.h"
#include "screens/navigation.h"
#include "services/scripted_backends.h"

namespace vorlune {
namespace {

// A store file in a folder of its own, removed with it.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-frame-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
  }
  ~ScratchFile() {
    std::error_code ec;
    if (dir_ != ".") std::filesystem::remove_all(dir_, ec);
  }
  std::string Path() const { return dir_ + "/store.db"; }

 private:
  std::string dir_;
};

class FrameTimes {
 public:
  void Add(double us) { us_.push_back(us); }
  std::size_t Count() const { return us_.size(); }
  void Report(benchmark::State& state, std::string_view kind) {
    if (us_.empty()) return;
    std::sort(us_.begin(), us_.end());
    const std::string k(kind);
    state.counters[k + "_n"] = static_cast<double>(us_.size());
    state.counters[k + "_p50_us"] = us_[us_.size() / 2];
    state.counters[k + "_p99_us"] = us_[std::min(us_.size() - 1, us_.size() * 99 / 100)];
    state.counters[k + "_max_us"] = us_.back();
  }

 private:
  std::vector<double> us_;
};

enum class StoreKind { Memory = 0, Sqlite = 1 };

// Rounds a game runs before the wrong key ends it.
constexpr std::size_t kRoundsPerGame = 4;

void BM_Frames(benchmark::State& state) {
  const auto storeKind = static_cast<StoreKind>(state.range(0));
  const int wave = static_cast<int>(state.range(1));

  HeadlessPlatform hp;
  ScratchFile file;
  std::unique_ptr<SqliteStore> sqlite;
  if (storeKind == StoreKind::Sqlite) {
    sqlite = std::make_unique<SqliteStore>(file.Path(), hp);
    hp.UseStore(*sqlite);
  }
  hp.trace.SetKeepLines(false);
  int tones = 0;
  long writesAsked = 0;  // the store writes the game makes, each traced as it is asked
  hp.trace.onLine = [&tones, &writesAsked](const std::string& line) {
    if (line.find(" tone ") != std::string::npos) ++tones;
    if (line.find(" store ") != std::string::npos) ++writesAsked;
  };
  hp.UntracedStore().SetInt("SoundWaveStyle", wave);
  hp.UntracedStore().SetInt("VibrationEnabled", 1);

  ScriptedBackends backends(hp.trace);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  // As the app does: reads check for another copy's writes once a frame.
  if (sqlite) sqlite->SetFrameClock([&scene] { return scene.FrameCount(); });
  BuildLayout(scene, backends.Backends(), VORLUNE_RESOURCE_DIR);
  scene.Load();
  GameManager& gm = *scene.AllOfKind<GameManager>().front();
  Control& centre = *scene.FindByName("centerControl")->Get<Control>();
  constexpr double dt = 1.0 / 60;
  for (int i = 0; i < 120; ++i)
    scene.Step(dt);

  FrameTimes idle, tone, end, quiet;
  long endWritesAsked = 0, endWritesSent = 0;
  double lastStart = -10.0;
  int awaitedFor = 0;  // frames the awaited key has been waited for
  for (auto _ : state) {
    const bool running = !gm.gameOver;
    const int tonesBefore = tones;
    const long askedBefore = writesAsked;
    const std::uint64_t sentBefore = sqlite ? sqlite->WritesSent() : 0;
    const auto t0 = std::chrono::steady_clock::now();
    // Start a game when none runs; answer each awaited key a few frames after it is awaited, and once the
    // game has its rounds, answer the wrong one. Presses reach the game in the frame's input step, as the
    // app's do.
    if (gm.gameOver && gm.centerButton->ActiveSelf() && scene.Time() - lastStart > 1.0) {
      scene.PostInput([&centre] { centre.Tap(); });
      lastStart = scene.Time();
    }
    const int key = gm.AwaitedKey();
    awaitedFor = key >= 0 ? awaitedFor + 1 : 0;
    if (key >= 0 && awaitedFor > 3) {
      const int press = gm.gameSequence.size() >= kRoundsPerGame ? (key + 1) % 4 : key;
      Control* button = gm.gameButtons[static_cast<std::size_t>(press)]->Get<Control>();
      scene.PostInput([button] { button->Tap(); });
      awaitedFor = 0;
    }
    scene.Step(dt);
    // The store's upkeep after the frame, as the app makes it (the log's checkpoints), timed with the frame.
    if (sqlite && sqlite->CheckpointDue()) sqlite->CheckpointWhenIdle(NoGameRunning(scene));
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (running && gm.gameOver) {
      end.Add(us);
      endWritesAsked += writesAsked - askedBefore;
      if (sqlite) endWritesSent += static_cast<long>(sqlite->WritesSent() - sentBefore);
    } else if (tones != tonesBefore) {
      tone.Add(us);
    } else if (running) {
      quiet.Add(us);
    } else {
      idle.Add(us);
    }
  }
  idle.Report(state, "idle");
  tone.Report(state, "tone");
  end.Report(state, "end");
  quiet.Report(state, "quiet");
  if (end.Count() > 0) {
    // Per game end: the writes the game asks for, and those that reached SQLite (the rest changed nothing).
    const auto ends = static_cast<double>(end.Count());
    state.counters["end_writes_asked"] = static_cast<double>(endWritesAsked) / ends;
    if (sqlite) state.counters["end_writes_sent"] = static_cast<double>(endWritesSent) / ends;
  }
  state.SetLabel(std::string(storeKind == StoreKind::Sqlite ? "sqlite" : "memory") + " store");
}
BENCHMARK(BM_Frames)
    ->ArgNames({"store", "wave"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Iterations(600000)
    ->Unit(benchmark::kMicrosecond);

void BM_FocusOnTheMenu(benchmark::State& state) {
  HeadlessPlatform hp;
  hp.trace.SetKeepLines(false);
  ScriptedBackends backends(hp.trace);
  Scene scene(hp.Services(), 1);
  hp.Attach(scene);
  BuildLayout(scene, backends.Backends(), VORLUNE_RESOURCE_DIR);
  scene.Load();
  KeyNavigator& keys = *scene.AllOfKind<KeyNavigator>().front();
  keys.KeyDown(NavKey::Back);  // the menu opens
  keys.KeyDown(NavKey::Down);  // its first control has the focus
  const bool move = state.range(0) == 1;
  for (auto _ : state) {
    if (move) keys.KeyDown(NavKey::Down);
    benchmark::DoNotOptimize(keys.Focused());
    benchmark::DoNotOptimize(keys.Focused());
  }
}
BENCHMARK(BM_FocusOnTheMenu)->ArgName("arrow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlune
