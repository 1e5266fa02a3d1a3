// The log's upkeep: checkpoints put every write in the database file, only idle frames copy the log, and the
// log stays under its bound over a long session; each leaves the last good copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace vorlune {
namespace {

using testing::EntriesInDatabaseFile;
using testing::kOneFrameLog;
using testing::LogBytes;
using testing::RecordingConsole;
using testing::TempFolder;

TEST(SqliteStore, CheckpointPutsEveryWriteInTheDatabaseFile) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore store(path, console);
  store.SetInt("HighScore_Classic", 12);
  ASSERT_TRUE(store.Checkpoint());

  // The database file alone, without its write-ahead log, holds the write.
  const std::string copy = dir.File("copy.db");
  std::filesystem::copy_file(path, copy);
  EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
  SqliteStore copied(copy, console);
  EXPECT_EQ(copied.GetInt("HighScore_Classic", 0), 12);
  EXPECT_TRUE(console.errors.empty());
}

// No write copies the log into the database file (that would sync inside the write); an idle frame outside a
// game has it copied once the log has grown, and a log that did not start over (no idle frame came) is
// copied and truncated, outside a game or, once it is longer still, even during one.
TEST(SqliteStore, OnlyIdleCheckpointsCopyTheLogIntoTheDatabase) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore store(path, console);
  ASSERT_TRUE(store.Checkpoint());  // the empty table, in the database file
  store.SetInt("Start", 1);
  EXPECT_FALSE(store.CheckpointWhenIdle(true));  // a short log is not worth a sync

  int written = 0;
  const auto writeUntil = [&](int pages) {
    while (store.LogPages() < pages) {
      store.SetInt("Key_" + std::to_string(written), written);
      ++written;
    }
  };
  writeUntil(SqliteStore::kIdleCheckpointPages);
  EXPECT_FALSE(store.CheckpointWhenIdle(false));
  EXPECT_EQ(EntriesInDatabaseFile(dir, path), 0);
  EXPECT_TRUE(store.CheckpointWhenIdle(true));
  store.FinishIdleCheckpoint();
  EXPECT_EQ(EntriesInDatabaseFile(dir, path), written + 1);
  EXPECT_EQ(EntriesInDatabaseFile(dir, SqliteStore::BackupPath(path)), written + 1);  // the last good copy
  // The frame after starts the log over: it holds that frame's write alone, and the file is trimmed.
  EXPECT_TRUE(store.CheckpointDue());
  store.CheckpointWhenIdle(true);
  EXPECT_EQ(store.LogPages(), 1);
  EXPECT_EQ(LogBytes(path), SqliteStore::kLogSizeLimit);
  EXPECT_FALSE(store.CheckpointDue());

  // Past SQLite's automatic checkpoint of 1000 pages, with no idle frame: nothing reaches the file.
  const int copied = written + 1;
  writeUntil(1200);
  EXPECT_EQ(EntriesInDatabaseFile(dir, path), copied);
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 4u << 20);
  EXPECT_TRUE(store.CheckpointWhenIdle(false));
  EXPECT_EQ(EntriesInDatabaseFile(dir, path), written + 1);
  EXPECT_EQ(LogBytes(path), kOneFrameLog);
  EXPECT_EQ(store.GetInt("Key_0", -1), 0);
  // A checkpoint on background or quit renews the copy too, when something was written since.
  store.SetInt("Last", 1);
  ASSERT_TRUE(store.Checkpoint());
  EXPECT_EQ(EntriesInDatabaseFile(dir, SqliteStore::BackupPath(path)), written + 2);
  EXPECT_TRUE(console.errors.empty());
}

// A session of 10,000 games with the store offered every frame as the app offers it: the frames of a game,
// its end's batch (the counter read and raised, a record, a flag), the idle frames after. The games come as
// fast as the store takes them, so writes keep coming while the checkpoint thread copies the log: it never
// grows past its bound all the same.
TEST(SqliteStore, TheLogStaysUnderItsBoundOverTenThousandGames) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore store(path, console);
  std::uint64_t frame = 0;
  store.SetFrameClock([&frame] { return frame; });
  std::int64_t peak = 0;
  const auto offer = [&](bool outsideGame) {
    ++frame;
    if (store.CheckpointDue()) store.CheckpointWhenIdle(outsideGame);
    peak = std::max(peak, LogBytes(path));
  };
  constexpr int kGames = 10000;
  for (int game = 1; game <= kGames; ++game) {
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(store.GetInt("HighScore_Classic", 0), game - 1);
      offer(false);
    }
    {
      KeyValueStore::Batch batch(store);
      store.SetInt("TotalGamesPlayed", store.GetInt("TotalGamesPlayed", 0) + 1);
      store.SetInt("HighScore_Classic", game);
      store.SetInt("PlayedMode_" + std::to_string(game % 6), 1);
    }
    peak = std::max(peak, LogBytes(path));
    offer(true);
    offer(true);
  }
  store.FinishIdleCheckpoint();
  EXPECT_GT(peak, 0);
  EXPECT_LE(peak, SqliteStore::kLogBound);
  EXPECT_EQ(store.GetInt("TotalGamesPlayed", 0), kGames);
  EXPECT_TRUE(store.AllWritesPersisted());
  EXPECT_TRUE(console.errors.empty()) << console.errors.front();
  RecordProperty("wal_peak_bytes", std::to_string(peak));
}

}  // namespace
}  // namespace vorlune
