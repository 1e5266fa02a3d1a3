// Memory over a long session: 10,000 games played one after another through the headless runner, on a real
// store file, with the resident set read from the kernel after 1,000, 5,000 and 10,000 games. Each game
// starts from the centre, answers the first round and misses the second, so that it ends as most games do
// (the card, the store's counters and high scores, the diagnostics log). The budgets: every game played to
// its end; the resident set within the game's 60 MB; and a flat line: what the process holds after the
// first thousand games it still holds after ten thousand, within 1 MB (a hundred bytes a game). The reference
// is the runner's resident set before the first game.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "judge.h"
#include "sim/runner.h"

namespace {

// The trace is made as always and dropped line by line; the games that ended are counted.
class GameEndCounter : public std::streambuf {
 public:
  long long Ended() const { return ended_; }

 protected:
  int overflow(int c) override {
    if (c == '\n') {
      if (line_.find("diag \"GameEnded\"") != std::string::npos) ++ended_;
      line_.clear();
    } else if (c != traits_type::eof()) {
      line_.push_back(static_cast<char>(c));
    }
    return c;
  }

 private:
  std::string line_;
  long long ended_ = 0;
};

double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

constexpr const char* kOneGame =
    "tap center\n"
    "until StartGameSignal\n"
    "until acClock_TIC\n"
    "press expected\n"
    "until \"text tIterationNumber[0] \\\"1\\\"\"\n"
    "until acClock_TIC\n"
    "press wrong\n"
    "wait 1\n";

void BM_SoakTenThousandGames(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-soak-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
  for (auto _ : state) {
    GameEndCounter trace;
    std::ostream out(&trace);
    std::ostringstream err;
    vorlune::Runner runner(out, err, VORLUNE_RESOURCE_DIR, folder + "/store.sqlite");
    std::istringstream begin("seed 11\nframe-rate 30\nstart\nwait 1\n");
    if (runner.Run(begin) != 0) {
      state.SkipWithError(("the runner did not start: " + err.str()).c_str());
      vorlune::bench::Failed("soak", "the runner did not start: " + err.str());
      break;
    }
    state.counters["start_MB"] = ResidentMB();
    bool failed = false;
    for (int game = 1; game <= 10000 && !failed; ++game) {
      std::istringstream script(kOneGame);
      if (runner.Run(script) != 0) {
        state.SkipWithError(("game " + std::to_string(game) + " did not run: " + err.str()).c_str());
        vorlune::bench::Failed("soak", "game " + std::to_string(game) + " did not run: " + err.str());
        failed = true;
      }
      if (game == 1000) state.counters["rss_1k_MB"] = ResidentMB();
      if (game == 5000) state.counters["rss_5k_MB"] = ResidentMB();
      if (game == 10000) state.counters["rss_10k_MB"] = ResidentMB();
    }
    if (failed) break;
    state.counters["growth_1k_to_10k_MB"] = state.counters["rss_10k_MB"] - state.counters["rss_1k_MB"];
    // Every game was played to its end.
    state.counters["games_ended"] = static_cast<double>(trace.Ended());
    using vorlune::bench::Bound;
    const vorlune::bench::Reference before("the runner before the first game",
                                           state.counters["start_MB"].value, "MB");
    vorlune::bench::Judge("soak, games played to their end", state.counters["games_ended"].value, "",
                          Bound::Exactly, 10000, before);
    vorlune::bench::Judge("soak, resident after 10,000 games", state.counters["rss_10k_MB"].value, "MB",
                          Bound::AtMost, 60, before);
    vorlune::bench::Judge("soak, growth from 1,000 to 10,000 games",
                          state.counters["growth_1k_to_10k_MB"].value, "MB", Bound::AtMost, 1, before);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SoakTenThousandGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
