// A writer process is killed with SIGKILL at random moments; every write whose call had returned must be in
// the store when it is opened again, and a game's end (its batch) must be there whole or not at all. The
// rounds are few in CI; the long form runs more (VORLUNE_KILL_ROUNDS=1200
// build/default/tests/platform/store/platform_store_durability_test).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace vorlune {
namespace {

using testing::LogBytes;
using testing::RecordingConsole;
using testing::TempFolder;

std::string RecordKey(std::int32_t i) {
  return "HighScore_" + std::to_string(i);
}
std::string FlagKey(std::int32_t i) {
  return "PlayedMode_" + std::to_string(i);
}
float SettingValue(std::int32_t i) {
  return static_cast<float>(i) + 0.25f;
}

// The child: from `first` on, ends a game (one batch: a record and a flag under keys of their own, and the
// games counter) and then overwrites one setting, forever, reporting through `fd` each that has returned (the
// index, negated for the setting). Each pair is followed by the frame upkeep of the app outside a game, so
// that some kills land in a checkpoint, a copy or a truncation of the log.
[[noreturn]] void Writer(const std::string& path, std::int32_t first, int fd) {
  RecordingConsole console;
  SqliteStore store(path, console);
  for (std::int32_t i = first;; ++i) {
    {
      KeyValueStore::Batch batch(store);
      store.SetInt(RecordKey(i), i);
      store.SetInt(FlagKey(i), 1);
      store.SetInt("TotalGamesPlayed", i);
    }
    if (write(fd, &i, sizeof i) != sizeof i) _exit(1);
    store.SetFloat("Button_0_Frequency", SettingValue(i));
    const std::int32_t setting = -i;
    if (write(fd, &setting, sizeof setting) != sizeof setting) _exit(1);
    if (store.CheckpointDue()) store.CheckpointWhenIdle(true);
  }
}

int Rounds() {
  const char* rounds = std::getenv("VORLUNE_KILL_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 60;
}

TEST(StoreDurability, EveryReturnedWriteSurvivesAKill) {
  const int kRounds = Rounds();
  TempFolder dir("store");
  const std::string path = dir.File("store.db");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 12000);

  std::int32_t next = 1;         // first index of the next writer
  std::int32_t lastRecord = 0;   // every record 1..lastRecord has returned
  std::int32_t lastSetting = 0;  // the newest setting write that returned (0: none yet)
  int roundsWithWrites = 0;
  std::int32_t checkedFrom = 1;  // the first game written in the round before
  std::int64_t logPeak = 0;      // the longest log a killed writer left
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Writer(path, next, fds[1]);
    }
    close(fds[1]);
    // Killed at a random moment once it writes (on a busy machine opening the store can take longer than
    // the longest delay), or at once in some rounds, while it may still be opening the store.
    std::int32_t reported;
    std::vector<std::int32_t> reports;
    const bool killAtOnce = round % 6 == 0;
    if (!killAtOnce && read(fds[0], &reported, sizeof reported) == sizeof reported)
      reports.push_back(reported);
    usleep(static_cast<useconds_t>(killAtOnce ? 0 : delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    while (read(fds[0], &reported, sizeof reported) == sizeof reported)
      reports.push_back(reported);
    close(fds[0]);
    for (const std::int32_t r : reports) {
      if (r > 0) lastRecord = r;
      if (r < 0) lastSetting = -r;
    }
    roundsWithWrites += reports.empty() ? 0 : 1;

    // However the session ended, its log is within the bound; a long one is truncated before the game starts.
    const std::int64_t leftLog = LogBytes(path);
    ASSERT_LE(leftLog, SqliteStore::kLogBound) << "round " << round;
    logPeak = std::max(logPeak, leftLog);
    RecordingConsole console;
    SqliteStore store(path, console);
    ASSERT_TRUE(console.errors.empty()) << "round " << round << ": " << console.errors.front();
    ASSERT_LT(LogBytes(path), SqliteStore::kIdleCheckpointPages * (4096 + 24) + 32) << "round " << round;
    // This round's games, the round before's, and every game at the end.
    const std::int32_t from = round + 1 < kRounds ? std::max<std::int32_t>(1, checkedFrom) : 1;
    for (std::int32_t i = from; i <= lastRecord; ++i) {
      ASSERT_EQ(store.GetInt(RecordKey(i), -1), i) << "round " << round;
      ASSERT_EQ(store.GetInt(FlagKey(i), -1), 1) << "round " << round;
    }
    // The game after the last one reported landed whole (the kill came before its report) or not at all.
    const std::int32_t games = store.GetInt("TotalGamesPlayed", 0);
    const bool nextLanded = store.Has(RecordKey(lastRecord + 1));
    ASSERT_EQ(store.Has(FlagKey(lastRecord + 1)), nextLanded) << "round " << round;
    ASSERT_EQ(games, nextLanded ? lastRecord + 1 : lastRecord) << "round " << round;
    checkedFrom = next;
    // The setting holds the newest returned write, or the one after it if the kill came between its return
    // and its report.
    if (lastSetting > 0) {
      const float stored = store.GetFloat("Button_0_Frequency", -1.0f);
      ASSERT_TRUE(stored == SettingValue(lastSetting) || stored == SettingValue(lastSetting + 1))
          << "round " << round << ": " << stored;
    }
    next = lastRecord + 1;
  }
  EXPECT_GT(roundsWithWrites, kRounds / 2);
  RecordProperty("kills", kRounds);
  RecordProperty("games", lastRecord);
  RecordProperty("left_log_peak_bytes", std::to_string(logPeak));
}

}  // namespace
}  // namespace vorlune
