// One write to the persistent store, as a slider drag or a game end makes it (budget: 1 ms at the 99.9th
// percentile), the reads that every preference property makes, and a checkpoint with the known-good copy
// that follows it. Each iteration is timed on its own, so the
// counters show the mean and the tail. The store's log is checkpointed as the app does it, in the idle frame
// after a write (outside the timed region; the checkpoints' own times are reported beside). The reference
// is SQLite itself in the same run: the same upsert and select, prepared once, WAL, synchronous=NORMAL,
// automatic checkpoints off, no cache.
//
// The budgets: a write 1 ms at the 99.9th percentile; a read, made inside a frame, 100 us at the 99.9th
// percentile (a frame's whole budget); an idle checkpoint's share of its frame 100 us at p99; a checkpoint
// made off the frames (the checkpoint with its copy while the app leaves or quits, the idle checkpoint on the
// store's thread) a quarter of a second at p99, which holds up no frame and no leaving that a player sees
// (each syncs the disk, so on a busy shared disk it takes tens of milliseconds); the log 4 MiB at its
// largest.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "judge.h"
#include "platform/store/sqlite_store.h"

namespace {

using vorlune::bench::Bound;
using vorlune::bench::Reference;

constexpr double kWriteBudget_us = 1000.0;
constexpr double kReadBudget_us = 100.0;
constexpr double kFrameBudget_us = 100.0;
constexpr double kOffFrameBudget_us = 250000.0;
constexpr double kLogBudget_MiB = 4.0;

// The figure a benchmark's counters hold (see ReportLatency).
double Counter(benchmark::State& state, const std::string& name) {
  return state.counters[name].value;
}

class NullConsole : public vorlune::ConsoleLog {
 public:
  void Info(std::string_view) override {}
  void Error(std::string_view) override {}
};

class ScratchStore {
 public:
  ScratchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
    store_ = std::make_unique<vorlune::SqliteStore>(dir_ + "/store.db", console_);
  }
  ~ScratchStore() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  vorlune::SqliteStore& Store() { return *store_; }

 private:
  NullConsole console_;
  std::string dir_;
  std::unique_ptr<vorlune::SqliteStore> store_;
};

// SQLite as the store drives it, without the store: the reference.
class RawSqlite {
 public:
  RawSqlite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-bench-raw-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
    sqlite3_open((dir_ + "/raw.db").c_str(), &db_);
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0",
          "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, kind INTEGER, value)"}) {
      sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    }
    sqlite3_prepare_v3(db_,
                       "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    sqlite3_prepare_v3(db_, "SELECT kind, value FROM entries WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                       &select_, nullptr);
  }
  ~RawSqlite() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(select_);
    sqlite3_close_v2(db_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  template <typename Bind>
  void Write(const std::string& key, int kind, Bind bindValue) {
    sqlite3_bind_text(upsert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, kind);
    bindValue(upsert_, 3);
    sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
  }
  std::string ReadText(const std::string& key) {
    sqlite3_bind_text(select_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::string out;
    if (sqlite3_step(select_) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
      out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)));
    }
    sqlite3_reset(select_);
    return out;
  }
  // A checkpoint as the store's Checkpoint() makes it, without the copy that follows it there.
  void Checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }
  // The same policy as the store's idle checkpoint, so both logs stay the same size.
  void CheckpointIfGrown() {
    if (++writes_ % vorlune::SqliteStore::kIdleCheckpointPages == 0)
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

 private:
  std::string dir_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  int writes_ = 0;
};

double Percentile(const std::vector<double>& sorted, double p) {
  const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

void ReportLatency(benchmark::State& state, std::vector<double>& us, const char* prefix = "") {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  const std::string p = prefix;
  state.counters[p + "mean_us"] = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  state.counters[p + "p50_us"] = Percentile(us, 0.50);
  state.counters[p + "p99_us"] = Percentile(us, 0.99);
  state.counters[p + "p99.9_us"] = Percentile(us, 0.999);
  state.counters[p + "max_us"] = us.back();
  const auto over = us.end() - std::upper_bound(us.begin(), us.end(), 1000.0);
  state.counters[p + "over_1ms_%"] = 100.0 * static_cast<double>(over) / static_cast<double>(us.size());
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Times `op` alone; `idle` runs after it, outside the timed region, and its times are reported as "idle_"
// when it did anything.
template <typename Op, typename Idle>
void TimeEach(benchmark::State& state, Op op, Idle idle) {
  std::vector<double> us, idleUs;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  std::int32_t i = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    op(i++);
    us.push_back(Since(t0));
    state.PauseTiming();
    const auto t1 = std::chrono::steady_clock::now();
    if (idle()) idleUs.push_back(Since(t1));
    state.ResumeTiming();
  }
  ReportLatency(state, us);
  if (!idleUs.empty()) state.counters["idle_checkpoints"] = static_cast<double>(idleUs.size());
  if (!idleUs.empty())
    state.counters["idle_checkpoint_max_us"] = *std::max_element(idleUs.begin(), idleUs.end());
}

template <typename Op>
void TimeEach(benchmark::State& state, Op op) {
  TimeEach(state, op, [] { return false; });
}

// A tone slider being dragged: the same float key overwritten.
void BM_StoreWriteFloat(benchmark::State& state) {
  ScratchStore s;
  TimeEach(
      state,
      [&](std::int32_t i) {
        s.Store().SetFloat("Button_0_Frequency", 0.001f + static_cast<float>(i) * 1e-8f);
      },
      [&] { return s.Store().CheckpointWhenIdle(true); });
  vorlune::bench::Judge("store write, a float, p99.9", Counter(state, "p99.9_us"), "us", Bound::AtMost,
                        kWriteBudget_us, Reference::Noted("raw SQLite, the same upsert, p99.9"));
}
BENCHMARK(BM_StoreWriteFloat)->Iterations(20000);

void BM_RawSqliteWriteFloat(benchmark::State& state) {
  RawSqlite raw;
  const std::string key = "Button_0_Frequency";
  TimeEach(
      state,
      [&](std::int32_t i) {
        raw.Write(key, 1, [&](sqlite3_stmt* stmt, int index) {
          sqlite3_bind_double(stmt, index, static_cast<double>(0.001f + static_cast<float>(i) * 1e-8f));
        });
      },
      [&] {
        raw.CheckpointIfGrown();
        return false;
      });
  vorlune::bench::Note("raw SQLite, the same upsert, p99.9", Counter(state, "p99.9_us"));
}
BENCHMARK(BM_RawSqliteWriteFloat)->Iterations(20000);

// Game ends: counters, records and flags under a few dozen keys.
void BM_StoreWriteInt(benchmark::State& state) {
  ScratchStore s;
  std::vector<std::string> keys;
  for (int k = 0; k < 32; ++k)
    keys.push_back("HighScore_" + std::to_string(k));
  TimeEach(
      state, [&](std::int32_t i) { s.Store().SetInt(keys[static_cast<std::size_t>(i) % keys.size()], i); },
      [&] { return s.Store().CheckpointWhenIdle(true); });
  vorlune::bench::Judge("store write, an int, p99.9", Counter(state, "p99.9_us"), "us", Bound::AtMost,
                        kWriteBudget_us, Reference::Noted("raw SQLite, the same int upsert, p99.9"));
}
BENCHMARK(BM_StoreWriteInt)->Iterations(20000);

void BM_RawSqliteWriteInt(benchmark::State& state) {
  RawSqlite raw;
  std::vector<std::string> keys;
  for (int k = 0; k < 32; ++k)
    keys.push_back("HighScore_" + std::to_string(k));
  TimeEach(
      state,
      [&](std::int32_t i) {
        raw.Write(keys[static_cast<std::size_t>(i) % keys.size()], 0,
                  [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_int(stmt, index, i); });
      },
      [&] {
        raw.CheckpointIfGrown();
        return false;
      });
  vorlune::bench::Note("raw SQLite, the same int upsert, p99.9", Counter(state, "p99.9_us"));
}
BENCHMARK(BM_RawSqliteWriteInt)->Iterations(20000);

// A colour read, as every preference property makes it: from the store's cache (after its data_version
// check), and from SQLite with no cache.
void BM_StoreReadText(benchmark::State& state) {
  ScratchStore s;
  for (int k = 0; k < 32; ++k)
    s.Store().SetText("Button_" + std::to_string(k) + "_Color", "ED660D");
  TimeEach(state,
           [&](std::int32_t) { benchmark::DoNotOptimize(s.Store().GetText("Button_2_Color", "FF0000")); });
  vorlune::bench::Judge("store read, a text, p99.9", Counter(state, "p99.9_us"), "us", Bound::AtMost,
                        kReadBudget_us, Reference::Noted("raw SQLite, the same select, p99.9"));
}
BENCHMARK(BM_StoreReadText)->Iterations(100000);

void BM_RawSqliteReadText(benchmark::State& state) {
  RawSqlite raw;
  for (int k = 0; k < 32; ++k) {
    raw.Write("Button_" + std::to_string(k) + "_Color", 2, [](sqlite3_stmt* stmt, int index) {
      sqlite3_bind_text(stmt, index, "ED660D", 6, SQLITE_STATIC);
    });
  }
  const std::string key = "Button_2_Color";
  TimeEach(state, [&](std::int32_t) { benchmark::DoNotOptimize(raw.ReadText(key)); });
  vorlune::bench::Note("raw SQLite, the same select, p99.9", Counter(state, "p99.9_us"));
}
BENCHMARK(BM_RawSqliteReadText)->Iterations(100000);

// A checkpoint on background or quit, after a game end's writes (untimed) to a store holding the game's 60
// or so keys: the store's Checkpoint(), which copies the database to its known-good sibling after the
// checkpoint, beside SQLite's checkpoint alone.
constexpr int kStoreKeys = 60;
constexpr int kGameEndWrites = 8;

void BM_StoreCheckpointWithBackup(benchmark::State& state) {
  ScratchStore s;
  for (int k = 0; k < kStoreKeys; ++k)
    s.Store().SetInt("Key_" + std::to_string(k), k);
  std::int32_t n = 0;
  TimeEach(
      state, [&](std::int32_t) { s.Store().Checkpoint(); },
      [&] {
        for (int w = 0; w < kGameEndWrites; ++w, ++n)
          s.Store().SetInt("Key_" + std::to_string(n % kStoreKeys), n);
        return false;
      });
  vorlune::bench::Judge("store checkpoint with its copy (background, quit), p99", Counter(state, "p99_us"),
                        "us", Bound::AtMost, kOffFrameBudget_us,
                        Reference::Noted("raw SQLite checkpoint alone, p99"));
}
BENCHMARK(BM_StoreCheckpointWithBackup)->Iterations(300);

void BM_RawSqliteCheckpoint(benchmark::State& state) {
  RawSqlite raw;
  const auto write = [&](std::int32_t n) {
    raw.Write("Key_" + std::to_string(n % kStoreKeys), 0,
              [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_int(stmt, index, n); });
  };
  for (int k = 0; k < kStoreKeys; ++k)
    write(k);
  std::int32_t n = 0;
  TimeEach(
      state, [&](std::int32_t) { raw.Checkpoint(); },
      [&] {
        for (int w = 0; w < kGameEndWrites; ++w)
          write(n++);
        return false;
      });
  vorlune::bench::Note("raw SQLite checkpoint alone, p99", Counter(state, "p99_us"));
}
BENCHMARK(BM_RawSqliteCheckpoint)->Iterations(300);

// An idle checkpoint: what the frame that asks for it spends (frame_*), how long the store's thread then
// takes for the checkpoint and the copy (thread_*), and what the frame after spends starting the log over
// (restart_*: a write that syncs the log's new header), after a log of kIdleCheckpointPages pages (untimed).
void BM_StoreIdleCheckpoint(benchmark::State& state) {
  ScratchStore s;
  std::vector<double> frameUs, threadUs, restartUs;
  std::int32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (; !s.Store().CheckpointDue(); ++n)
      s.Store().SetInt("Key_" + std::to_string(n % kStoreKeys), n);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    s.Store().CheckpointWhenIdle(true);
    frameUs.push_back(Since(t0));
    state.PauseTiming();
    const auto t1 = std::chrono::steady_clock::now();
    s.Store().FinishIdleCheckpoint();
    threadUs.push_back(Since(t1));
    const auto t2 = std::chrono::steady_clock::now();
    s.Store().CheckpointWhenIdle(true);
    restartUs.push_back(Since(t2));
    state.ResumeTiming();
  }
  ReportLatency(state, frameUs, "frame_");
  ReportLatency(state, threadUs, "thread_");
  ReportLatency(state, restartUs, "restart_");
  vorlune::bench::Judge("idle checkpoint, its frame's share, p99", Counter(state, "frame_p99_us"), "us",
                        Bound::AtMost, kFrameBudget_us, Reference::Noted("raw SQLite checkpoint alone, p99"));
  vorlune::bench::Judge("idle checkpoint, on the store's thread, p99", Counter(state, "thread_p99_us"), "us",
                        Bound::AtMost, kOffFrameBudget_us,
                        Reference::Noted("raw SQLite checkpoint alone, p99"));
}
BENCHMARK(BM_StoreIdleCheckpoint)->Iterations(100);

// The `-wal` over a session of 10,000 games, the store offered every frame as the app offers it (three frames
// of a game, its end's batch, two idle frames), as fast as it takes them, so that writes keep coming while
// the checkpoint thread copies: its peak size beside the bound. The reference is SQLite's own automatic
// checkpoint (every 1000 pages, inside the write that crosses them) over the same writes on a file of its
// own.
void BM_StoreLogOverTenThousandGames(benchmark::State& state) {
  const auto walBytes = [](const std::string& db) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(db + "-wal", ec);
    return ec ? 0.0 : static_cast<double>(size);
  };
  constexpr int kGames = 10000;
  constexpr double kMiB = 1024.0 * 1024.0;
  for (auto _ : state) {
    ScratchStore s;
    vorlune::SqliteStore& store = s.Store();
    const std::string path = store.Path();
    std::uint64_t frame = 0;
    store.SetFrameClock([&frame] { return frame; });
    double peak = 0.0;
    const auto offer = [&](bool outsideGame) {
      ++frame;
      if (store.CheckpointDue()) store.CheckpointWhenIdle(outsideGame);
      peak = std::max(peak, walBytes(path));
    };
    for (int game = 1; game <= kGames; ++game) {
      for (int f = 0; f < 3; ++f) {
        benchmark::DoNotOptimize(store.GetInt("HighScore_Classic", 0));
        offer(false);
      }
      {
        vorlune::KeyValueStore::Batch batch(store);
        store.SetInt("TotalGamesPlayed", store.GetInt("TotalGamesPlayed", 0) + 1);
        store.SetInt("HighScore_Classic", game);
        store.SetInt("PlayedMode_" + std::to_string(game % 6), 1);
      }
      peak = std::max(peak, walBytes(path));
      offer(true);
      offer(true);
    }
    store.FinishIdleCheckpoint();

    std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-bench-auto-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(".");
    const std::string raw = dir + "/auto.db";
    sqlite3* db = nullptr;
    sqlite3_open(raw.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)",
                 nullptr, nullptr, nullptr);
    double refPeak = 0.0;
    for (int game = 1; game <= kGames; ++game) {
      const std::string sql = "BEGIN; INSERT OR REPLACE INTO entries VALUES('TotalGamesPlayed', 0, " +
                              std::to_string(game) + "), ('HighScore_Classic', 0, " + std::to_string(game) +
                              "), ('PlayedMode_" + std::to_string(game % 6) + "', 0, 1); COMMIT";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      refPeak = std::max(refPeak, walBytes(raw));
    }
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    state.counters["wal_peak_MiB"] = peak / kMiB;
    state.counters["wal_bound_MiB"] = static_cast<double>(vorlune::SqliteStore::kLogBound) / kMiB;
    state.counters["ref_autocheckpoint_wal_peak_MiB"] = refPeak / kMiB;
    state.counters["games"] = kGames;
    vorlune::bench::Judge("store -wal over 10,000 games, at its largest", peak / kMiB, "MiB", Bound::AtMost,
                          kLogBudget_MiB,
                          {"SQLite's automatic checkpoint over the same writes", refPeak / kMiB});
  }
}
BENCHMARK(BM_StoreLogOverTenThousandGames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
