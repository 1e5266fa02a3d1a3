// A writer process is killed with SIGKILL at random moments; every write whose call had returned must be in
// the store when it is opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/sqlite_store.h"
#include "store_test_support.h"

namespace vorlune {
namespace {

using testing_support::RecordingConsole;
using testing_support::ScratchDir;

std::string RecordKey(std::int32_t i) {
  return "HighScore_" + std::to_string(i);
}
float SettingValue(std::int32_t i) {
  return static_cast<float>(i) + 0.25f;
}

// The child: from `first` on, writes a record under a key of its own and then overwrites one setting,
// forever, reporting through `fd` each write that has returned (the index, negated for the setting). Each
// pair is followed by the idle time an app frame outside a game offers, so some kills land in a checkpoint.
[[noreturn]] void Writer(const std::string& path, std::int32_t first, int fd) {
  RecordingConsole console;
  SqliteStore store(path, console);
  for (std::int32_t i = first;; ++i) {
    store.SetInt(RecordKey(i), i);
    if (write(fd, &i, sizeof i) != sizeof i) _exit(1);
    store.SetFloat("Button_0_Frequency", SettingValue(i));
    const std::int32_t setting = -i;
    if (write(fd, &setting, sizeof setting) != sizeof setting) _exit(1);
    store.CheckpointWhenIdle(true);
  }
}

TEST(StoreDurability, EveryReturnedWriteSurvivesAKill) {
  constexpr int kRounds = 60;
  ScratchDir dir;
  const std::string path = dir.File("store.db");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 12000);

  std::int32_t next = 1;         // first index of the next writer
  std::int32_t lastRecord = 0;   // every record 1..lastRecord has returned
  std::int32_t lastSetting = 0;  // the newest setting write that returned (0: none yet)
  int roundsWithWrites = 0;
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

    RecordingConsole console;
    SqliteStore store(path, console);
    ASSERT_TRUE(console.errors.empty()) << "round " << round << ": " << console.errors.front();
    for (std::int32_t i = 1; i <= lastRecord; ++i) {
      ASSERT_EQ(store.GetInt(RecordKey(i), -1), i) << "round " << round;
    }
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
  RecordProperty("records", lastRecord);
}

}  // namespace
}  // namespace vorlune
