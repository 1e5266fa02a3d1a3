// One write to the persistent store, as a slider drag or a game end makes it (budget: 1 ms at the 99th
// percentile), and the reads that every preference property makes. Each iteration is timed on its own, so the
// counters show the mean and the tail, including the WAL's automatic checkpoints.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/sqlite_store.h"

namespace {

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

void ReportLatency(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["mean_us"] = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

template <typename Op>
void TimeEach(benchmark::State& state, Op op) {
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  std::int32_t i = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    op(i++);
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  ReportLatency(state, us);
}

// A tone slider being dragged: the same float key overwritten.
void BM_StoreWriteFloat(benchmark::State& state) {
  ScratchStore s;
  TimeEach(state, [&](std::int32_t i) {
    s.Store().SetFloat("Button_0_Frequency", 0.001f + static_cast<float>(i) * 1e-8f);
  });
}
BENCHMARK(BM_StoreWriteFloat)->Iterations(20000);

// Game ends: counters, records and flags under a few dozen keys.
void BM_StoreWriteInt(benchmark::State& state) {
  ScratchStore s;
  std::vector<std::string> keys;
  for (int k = 0; k < 32; ++k)
    keys.push_back("HighScore_" + std::to_string(k));
  TimeEach(state,
           [&](std::int32_t i) { s.Store().SetInt(keys[static_cast<std::size_t>(i) % keys.size()], i); });
}
BENCHMARK(BM_StoreWriteInt)->Iterations(20000);

// A colour read (every property read goes to the database).
void BM_StoreReadText(benchmark::State& state) {
  ScratchStore s;
  for (int k = 0; k < 32; ++k)
    s.Store().SetText("Button_" + std::to_string(k) + "_Color", "ED660D");
  TimeEach(state,
           [&](std::int32_t) { benchmark::DoNotOptimize(s.Store().GetText("Button_2_Color", "FF0000")); });
}
BENCHMARK(BM_StoreReadText)->Iterations(100000);

}  // namespace
