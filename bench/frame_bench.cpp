// Frames of game logic with the whole layout built, each frame timed on its own with the presses that start
// it, against a reference from the same run:
//   - BM_Frames: Classic games played through from start to loss on the SQLite store (a scratch file), beside
//     the same games on the memory store. Frames are counted by what they did: a frame that starts a tone,
//     the frame that ends a game (the wrong key: its tone and the records written), a frame with no game
//     running and a quiet frame of a running game; each kind has 100 us at p99. The game ends also report
//     their store writes per game, those asked for and those sent to SQLite. Reads check for another copy's
//     writes once a frame, and the store's upkeep follows each frame (timed with it), as in the app.
//   - BM_Press: a game button's press outside a game as the game makes it (the key's tone, kept from its
//     last sounding, handed to the audio output; the vibration), for each wave: 20 us at p99, beside handing
//     the same kept clip to the audio output alone.
//   - BM_FirstPressAfterChange: the frame of the first press after the wave or the key's pitch changed, which
//     renders the tone afresh: 1 ms at p99, beside the frame of a press whose tone is kept.
//   - BM_MenuFrameWithFocus: a frame with the menu open and a control focused, with the focus looked up as
//     the renderer does (twice: its digest and its ring), and with arrow:1 an arrow key moving the focus in
//     every frame: 20 us at p99, beside a frame of the board, which has no focus.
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
#include "judge.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "platform/store/sqlite_store.h"
#include "screens/draw_list.h"
#include "screens/layout.h"
#include "screens/navigation.h"
#include "services/scripted_backends.h"

namespace vorlune {
namespace {

using bench::Bound;
using bench::Samples;

constexpr double kFrameBudget_us = 100.0;
constexpr double kPressBudget_us = 20.0;
constexpr double kFreshToneFrameBudget_us = 1000.0;
constexpr double kMenuFrameBudget_us = 20.0;
constexpr double dt = 1.0 / 60;
const char* const kWaveNames[] = {"sine", "square", "sawtooth", "noise"};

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

enum class StoreKind { Memory, Sqlite };

// The whole layout on the headless platform, on the memory store or a scratch SQLite file, loaded and run
// for two seconds (past the welcome jingle).
class Game {
 public:
  explicit Game(StoreKind kind, int wave = 1) {
    if (kind == StoreKind::Sqlite) {
      sqlite = std::make_unique<SqliteStore>(file_.Path(), hp);
      hp.UseStore(*sqlite);
    }
    hp.trace.SetKeepLines(false);
    hp.trace.onLine = [this](const std::string& line) {
      if (line.find(" tone ") != std::string::npos) ++tones;
      if (line.find(" store ") != std::string::npos) ++writesAsked;
    };
    hp.UntracedStore().SetInt("SoundWaveStyle", wave);
    hp.UntracedStore().SetInt("VibrationEnabled", 1);
    hp.Attach(scene);
    // As the app does: reads check for another copy's writes once a frame.
    if (sqlite) sqlite->SetFrameClock([this] { return scene.FrameCount(); });
    BuildLayout(scene, backends_.Backends(), VORLUNE_RESOURCE_DIR);
    scene.Load();
    gm = scene.AllOfKind<GameManager>().front();
    keys = scene.AllOfKind<KeyNavigator>().front();
    for (int i = 0; i < 120; ++i)
      scene.Step(dt);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game() {
    if (sqlite) sqlite->SetFrameClock(nullptr);
  }
  Control& Button(int k) const { return *gm->gameButtons[static_cast<std::size_t>(k)]->Get<Control>(); }

 private:
  ScratchFile file_;  // outlives the store on it

 public:
  HeadlessPlatform hp;
  std::unique_ptr<SqliteStore> sqlite;

 private:
  ScriptedBackends backends_{hp.trace};

 public:
  Scene scene{hp.Services(), 1};
  GameManager* gm = nullptr;
  KeyNavigator* keys = nullptr;
  int tones = 0;
  long writesAsked = 0;  // the store writes the game makes, each traced as it is asked
};

// The frames of Classic games, counted by kind.
struct FramesByKind {
  Samples idle, tone, end, quiet;
  long endWritesAsked = 0, endWritesSent = 0;
};

// Rounds a game runs before the wrong key ends it.
constexpr std::size_t kRoundsPerGame = 4;

// Plays `frames` frames of Classic games: a game is started when none runs, each awaited key is answered a
// few frames after it is awaited, and once the game has its rounds, the wrong one.
class GamePlayer {
 public:
  explicit GamePlayer(Game& game)
      : g_(game), centre_(*game.scene.FindByName("centerControl")->Get<Control>()) {}
  void Frame(FramesByKind& out) {
    GameManager& gm = *g_.gm;
    const bool running = !gm.gameOver;
    const int tonesBefore = g_.tones;
    const long askedBefore = g_.writesAsked;
    const std::uint64_t sentBefore = g_.sqlite ? g_.sqlite->WritesSent() : 0;
    const auto t0 = std::chrono::steady_clock::now();
    // Presses reach the game in the frame's input step, as the app's do.
    if (gm.gameOver && gm.centerButton->ActiveSelf() && g_.scene.Time() - lastStart_ > 1.0) {
      g_.scene.PostInput([this] { centre_.Tap(); });
      lastStart_ = g_.scene.Time();
    }
    const int key = gm.AwaitedKey();
    awaitedFor_ = key >= 0 ? awaitedFor_ + 1 : 0;
    if (key >= 0 && awaitedFor_ > 3) {
      const int press = gm.gameSequence.size() >= kRoundsPerGame ? (key + 1) % 4 : key;
      Control* button = &g_.Button(press);
      g_.scene.PostInput([button] { button->Tap(); });
      awaitedFor_ = 0;
    }
    g_.scene.Step(dt);
    // The store's upkeep after the frame, as the app makes it (the log's checkpoints), timed with the frame.
    if (g_.sqlite && g_.sqlite->CheckpointDue()) g_.sqlite->CheckpointWhenIdle(NoGameRunning(g_.scene));
    const double us = bench::MicrosecondsSince(t0);
    if (running && gm.gameOver) {
      out.end.Add(us);
      out.endWritesAsked += g_.writesAsked - askedBefore;
      if (g_.sqlite) out.endWritesSent += static_cast<long>(g_.sqlite->WritesSent() - sentBefore);
    } else if (g_.tones != tonesBefore) {
      out.tone.Add(us);
    } else if (running) {
      out.quiet.Add(us);
    } else {
      out.idle.Add(us);
    }
  }

 private:
  Game& g_;
  Control& centre_;
  double lastStart_ = -10.0;
  int awaitedFor_ = 0;  // frames the awaited key has been waited for
};

constexpr int kGameFrames = 600000;

void BM_Frames(benchmark::State& state) {
  const int wave = static_cast<int>(state.range(0));
  // The reference: the same frames on the memory store.
  FramesByKind memory;
  {
    Game game(StoreKind::Memory, wave);
    GamePlayer player(game);
    for (int i = 0; i < kGameFrames; ++i)
      player.Frame(memory);
  }
  Game game(StoreKind::Sqlite, wave);
  GamePlayer player(game);
  FramesByKind sqlite;
  for (auto _ : state)
    player.Frame(sqlite);
  sqlite.idle.Report(state, "idle", "us");
  sqlite.tone.Report(state, "tone", "us");
  sqlite.end.Report(state, "end", "us");
  sqlite.quiet.Report(state, "quiet", "us");
  if (sqlite.end.Count() > 0) {
    // Per game end: the writes the game asks for, and those that reached SQLite (the rest changed nothing).
    const auto ends = static_cast<double>(sqlite.end.Count());
    state.counters["end_writes_asked"] = static_cast<double>(sqlite.endWritesAsked) / ends;
    state.counters["end_writes_sent"] = static_cast<double>(sqlite.endWritesSent) / ends;
  }
  const std::string w = kWaveNames[wave];
  const struct {
    const char* kind;
    const Samples& measured;
    const Samples& reference;
  } kinds[] = {{"idle (no game running)", sqlite.idle, memory.idle},
               {"with a tone", sqlite.tone, memory.tone},
               {"game end", sqlite.end, memory.end},
               {"quiet, in a game", sqlite.quiet, memory.quiet}};
  for (const auto& k : kinds) {
    const std::string figure = std::string("frame, ") + k.kind + ", " + w + " wave, SQLite store, p99";
    if (k.measured.Count() == 0) {
      bench::Failed(figure, "no such frame was played");
      continue;
    }
    bench::Judge(figure, k.measured.Quantile(0.99), "us", Bound::AtMost, kFrameBudget_us,
                 {"the same frames on the memory store, p99", k.reference.Quantile(0.99)});
  }
}
BENCHMARK(BM_Frames)
    ->ArgName("wave")
    ->DenseRange(0, 3)
    ->Iterations(kGameFrames)
    ->Unit(benchmark::kMicrosecond);

void BM_Press(benchmark::State& state) {
  const int wave = static_cast<int>(state.range(0));
  Game game(StoreKind::Memory, wave);
  GameManager& gm = *game.gm;
  for (int k = 0; k < 4; ++k)
    gm.ButtonPressed(k);  // each key's tone is rendered once and kept
  Samples press;
  press.Reserve(1 << 20);
  int k = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    gm.ButtonPressed(k);
    press.Add(bench::MicrosecondsSince(t0));
    k = (k + 1) % 4;
  }
  press.Report(state, "press", "us");
  // The reference: the same kept clips handed to the audio output alone.
  std::array<std::shared_ptr<const AudioClip>, 4> kept;
  for (k = 0; k < 4; ++k) {
    gm.ButtonPressed(k);
    kept[static_cast<std::size_t>(k)] = game.hp.played.back();
  }
  Samples play;
  for (int i = 0; i < 200000; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    game.hp.Play(kept[static_cast<std::size_t>(i % 4)], 1.0f);
    play.Add(bench::MicrosecondsSince(t0));
  }
  state.counters["play_alone_p99_us"] = play.Quantile(0.99);
  bench::Judge(std::string("a press, ") + kWaveNames[wave] + " wave (its tone kept), p99",
               press.Quantile(0.99), "us", Bound::AtMost, kPressBudget_us,
               {"the kept clip handed to the audio output alone, p99", play.Quantile(0.99)});
}
BENCHMARK(BM_Press)->ArgName("wave")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Frames of a press of key 0 on the board, outside a game: with change:1 the wave (to state.range(0)) or
// the key's pitch changes before every one (outside the timed frame), so that each renders the tone afresh;
// with change:0 none does, so each sounds the kept tone.
Samples PressFrames(int wave, bool change, int frames) {
  Game game(StoreKind::Memory, wave);
  GameManager& gm = *game.gm;
  Control& button = game.Button(0);
  const float pitch = gm.keyFrequency[0];
  Samples us;
  for (int i = 0; i < frames; ++i) {
    if (change) {
      // Every other press after a wave change (from another wave), the others after a pitch change.
      if (i % 2 == 0) {
        gm.waveStyle = (wave + 1) % 4;
        gm.ButtonPressed(0);
        gm.waveStyle = wave;
      } else {
        gm.keyFrequency[0] = i % 4 == 1 ? pitch * 1.01f : pitch;
      }
    }
    const int tonesBefore = game.tones;
    const auto t0 = std::chrono::steady_clock::now();
    game.scene.PostInput([&button] { button.Tap(); });
    game.scene.Step(dt);
    const double elapsed = bench::MicrosecondsSince(t0);
    if (game.tones != tonesBefore) us.Add(elapsed);
    for (int quiet = 0; quiet < 12; ++quiet)
      game.scene.Step(dt);  // the press's look ends, the tone is over
  }
  return us;
}

// Frames timed by `frames` (once, as the benchmark's iteration) beside the reference frames, both reported as
// counters and the p99 judged.
template <typename Frames, typename ReferenceFrames>
void JudgeFrames(benchmark::State& state, const std::string& figure, double budget_us, Frames frames,
                 const std::string& reference, ReferenceFrames referenceFrames) {
  Samples measured;
  for (auto _ : state)
    measured = frames();
  const Samples beside = referenceFrames();
  measured.Report(state, "frame", "us");
  beside.Report(state, "reference", "us");
  bench::Judge(figure + ", p99", measured.Quantile(0.99), "us", Bound::AtMost, budget_us,
               {reference + ", p99", beside.Quantile(0.99)});
}

void BM_FirstPressAfterChange(benchmark::State& state) {
  const int wave = static_cast<int>(state.range(0));
  constexpr int kPresses = 2000;
  const std::string figure =
      std::string("frame of the first press after a change, to the ") + kWaveNames[wave] + " wave";
  JudgeFrames(
      state, figure, kFreshToneFrameBudget_us,
      [&] {
        Samples fresh = PressFrames(wave, true, kPresses);
        if (fresh.Count() < kPresses) bench::Failed(figure + ", p99", "not every press sounded its tone");
        return fresh;
      },
      "the frame of a press whose tone is kept", [&] { return PressFrames(wave, false, kPresses); });
}
BENCHMARK(BM_FirstPressAfterChange)
    ->ArgName("wave")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Frames with the menu open (menu:1) and its first control focused, or of the board (menu:0), each with the
// focus looked up twice as the renderer does; with arrow:1 an arrow key moves the focus in every frame.
Samples FocusFrames(bool menu, bool arrow, int frames) {
  Game game(StoreKind::Memory);
  KeyNavigator& keys = *game.keys;
  if (menu) {
    keys.KeyDown(NavKey::Back);  // the menu opens
    keys.KeyDown(NavKey::Down);  // its first control has the focus
    game.scene.Step(dt);
  }
  Samples us;
  us.Reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (arrow) game.scene.PostInput([&keys] { keys.KeyDown(NavKey::Down); });
    game.scene.Step(dt);
    benchmark::DoNotOptimize(FocusedElement(game.scene));
    benchmark::DoNotOptimize(FocusedElement(game.scene));
    us.Add(bench::MicrosecondsSince(t0));
  }
  return us;
}

void BM_MenuFrameWithFocus(benchmark::State& state) {
  const bool arrow = state.range(0) == 1;
  constexpr int kFocusFrames = 100000;
  JudgeFrames(
      state, std::string("menu frame with focus") + (arrow ? ", an arrow key moving it" : ""),
      kMenuFrameBudget_us, [&] { return FocusFrames(true, arrow, kFocusFrames); },
      "a frame of the board (no focus)", [&] { return FocusFrames(false, false, kFocusFrames); });
}
BENCHMARK(BM_MenuFrameWithFocus)
    ->ArgName("arrow")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlune
