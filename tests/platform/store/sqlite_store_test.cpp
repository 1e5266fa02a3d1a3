// The store's reads, writes and batches: values read back exactly, malformed rows, a file without a
// write-ahead log, a store that cannot be written, and two copies of the game on one file.
#include "platform/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "store_test_support.h"

namespace vorlune {
namespace {

using testing::Bits;
using testing::Check;
using testing::CountRows;
using testing::EntriesInDatabaseFile;
using testing::InChild;
using testing::kOneFrameLog;
using testing::LogBytes;
using testing::ReadAll;
using testing::RecordingConsole;
using testing::TempFolder;

TEST(SqliteStore, ValuesReadBackExactlyAfterReopen) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");

  const std::vector<float> floats = {
      0.0022f,
      0.00138591f,
      1.0f / 3.0f,
      -0.0f,
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::infinity(),
      std::bit_cast<float>(std::uint32_t{0x7FC12345})};  // a NaN with a payload
  const std::vector<std::int32_t> ints = {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                          std::numeric_limits<std::int32_t>::max()};
  const std::vector<std::string> texts = {"",           "ED660D",    "it's \"quoted\"",
                                          "two\nlines", "Ünïcødé ñ", std::string("nul\0inside", 10)};
  // Keys reach SQL only as bound parameters, so any text is a key.
  const std::string hostileKey = "x'); DROP TABLE entries; --";
  {
    SqliteStore store(path, console);
    for (std::size_t i = 0; i < floats.size(); ++i)
      store.SetFloat("f" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < ints.size(); ++i)
      store.SetInt("i" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
      store.SetText("t" + std::to_string(i), texts[i]);
    store.SetInt(hostileKey, 5);
    store.SetInt("changesKind", 1);
    store.SetText("changesKind", "now text");
  }
  SqliteStore store(path, console);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(Bits(store.GetFloat("f" + std::to_string(i), 99.0f)), Bits(floats[i])) << "float " << i;
  }
  for (std::size_t i = 0; i < ints.size(); ++i)
    EXPECT_EQ(store.GetInt("i" + std::to_string(i), 99), ints[i]);
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(store.GetText("t" + std::to_string(i), "?"), texts[i]);
  EXPECT_EQ(store.GetInt(hostileKey, 0), 5);
  EXPECT_EQ(store.GetText("changesKind", "?"), "now text");
  EXPECT_EQ(store.GetInt("changesKind", -7), -7);
  EXPECT_TRUE(console.errors.empty());
}

TEST(SqliteStore, ReadsOfAbsentKeysOrOtherKindsGiveTheDefault) {
  TempFolder dir("store");
  RecordingConsole console;
  SqliteStore store(dir.File("store.db"), console);
  store.SetFloat("f", 0.5f);
  store.SetInt("i", 3);

  EXPECT_FALSE(store.Has("absent"));
  EXPECT_EQ(store.GetInt("absent", 42), 42);
  EXPECT_EQ(store.GetText("absent", "dflt"), "dflt");
  EXPECT_EQ(store.GetInt("f", 42), 42);
  EXPECT_EQ(store.GetFloat("i", 2.5f), 2.5f);
  EXPECT_EQ(store.GetText("i", "dflt"), "dflt");
  EXPECT_TRUE(store.Has("f"));
}

// An empty view may carry no data pointer at all; it still names the key "".
TEST(SqliteStore, AnEmptyKeyIsAKeyLikeAnyOther) {
  TempFolder dir("store");
  RecordingConsole console;
  SqliteStore store(dir.File("store.db"), console);
  store.SetInt(std::string_view{}, 4);
  store.SetInt(std::string_view{}, 5);
  EXPECT_EQ(store.GetInt("", 0), 5);
  ASSERT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(store.Entries()[0].key, "");
}

// Where SQLite cannot keep a write-ahead log it answers another journal mode: the store says so once, syncs
// every write instead, and works as before.
TEST(SqliteStore, WithoutAWriteAheadLogTheStoreSaysSoAndKeepsEveryWrite) {
  struct Case {
    const char* name;
    const char* vfs;  // the default file system layer while the store is open
    const char* mode;
  };
  // The dot-file locking layer has no shared memory, which a write-ahead log needs.
  for (const Case& c : {Case{":memory:", nullptr, "memory"}, Case{"store.db", "unix-dotfile", "delete"}}) {
    SCOPED_TRACE(c.name);
    TempFolder dir("store");
    const std::string path = c.vfs == nullptr ? c.name : dir.File(c.name);
    sqlite3_vfs* usual = sqlite3_vfs_find(nullptr);
    if (c.vfs != nullptr) {
      ASSERT_EQ(sqlite3_vfs_register(sqlite3_vfs_find(c.vfs), 1), SQLITE_OK);
    }
    RecordingConsole console;
    {
      SqliteStore store(path, console);
      store.SetInt("HighScore_Classic", 12);
      store.SetText("PlayerName", "Ada");
      EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 12);
      EXPECT_TRUE(store.AllWritesPersisted());
      EXPECT_TRUE(store.Checkpoint());
    }
    sqlite3_vfs_register(usual, 1);
    ASSERT_EQ(console.errors.size(), 1u);
    EXPECT_EQ(console.errors[0], "store: " + path + " cannot keep a write-ahead log (the journal mode is \"" +
                                     c.mode + "\"); every write is synced to disk in full instead");
    if (c.vfs == nullptr) continue;
    EXPECT_TRUE(dir.Matching("store.db.damaged").empty());
    SqliteStore reopened(path, console);
    EXPECT_EQ(reopened.GetInt("HighScore_Classic", 0), 12);
    EXPECT_EQ(reopened.GetText("PlayerName", ""), "Ada");
  }
}

TEST(SqliteStore, EntriesAreInKeyOrderAndFormattedAsTheTracePrintsThem) {
  TempFolder dir("store");
  RecordingConsole console;
  SqliteStore store(dir.File("store.db"), console);
  store.SetText("c", "say \"hi\"");
  store.SetFloat("b", 0.1f);
  store.SetInt("a", -3);
  store.SetFloat("B", 0.0022f);  // byte order: uppercase before lowercase

  const auto entries = store.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "B");
  EXPECT_EQ(entries[0].value, "0.00219999999");
  EXPECT_EQ(entries[1].key, "a");
  EXPECT_EQ(entries[1].kind, KeyValueStore::Kind::Int);
  EXPECT_EQ(entries[1].value, "-3");
  EXPECT_EQ(entries[2].key, "b");
  EXPECT_EQ(entries[2].kind, KeyValueStore::Kind::Float);
  EXPECT_EQ(entries[2].value, "0.100000001");
  EXPECT_EQ(entries[3].key, "c");
  EXPECT_EQ(entries[3].kind, KeyValueStore::Kind::Text);
  EXPECT_EQ(entries[3].value, "say \"hi\"");
}

// Rows edited by hand into shapes the store never writes read as absent, are reported once per key, and stay
// in the file.
TEST(SqliteStore, MalformedRowsReadAsAbsentAndAreKept) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  { SqliteStore create(path, console); }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO entries VALUES('intAsText', 0, 'abc'), ('tooBig', 0, 5000000000),"
                           "('floatAsText', 1, 'x'), ('unknownKind', 9, 1), ('good', 0, 8)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  SqliteStore store(path, console);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store.GetInt("intAsText", -1), -1);
    EXPECT_EQ(store.GetInt("tooBig", -1), -1);
    EXPECT_EQ(store.GetFloat("floatAsText", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("unknownKind", -1), -1);
  }
  EXPECT_EQ(store.GetInt("good", -1), 8);
  EXPECT_EQ(console.errors.size(), 4u);
  const auto entries = store.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "good");

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 5);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

// What a store that cannot write must do: serve what it read, show the game its own writes, say so once.
std::string CheckUnwritableStore(const std::string& path, bool hasPresets) {
  std::string failures;
  RecordingConsole console;
  SqliteStore store(path, console);
  if (hasPresets) {
    CHILD_CHECK(store.GetInt("GameMode", -1) == 4);
    CHILD_CHECK(store.GetText("Button_0_Color", "") == "ED660D");
  }
  store.SetInt("GameMode", 5);
  store.SetText("NewKey", "x");
  store.SetInt("GameMode", 1);
  CHILD_CHECK(store.GetInt("GameMode", -1) == 1);
  CHILD_CHECK(store.GetText("NewKey", "") == "x");
  CHILD_CHECK(store.Has("NewKey"));
  CHILD_CHECK(store.Entries().size() == (hasPresets ? 3u : 2u));
  CHILD_CHECK(!store.AllWritesPersisted());
  CHILD_CHECK(!store.Checkpoint());
  CHILD_CHECK(console.errors.size() == 1);
  if (!failures.empty()) {
    for (const auto& e : console.errors)
      failures += " console: " + e;
  }
  return failures;
}

TEST(SqliteStore, ReadOnlyStoreKeepsTheGameRunningOnWhatItRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool fileExists;
    bool folderWritable;
    bool fileWritable;
  };
  const Case cases[] = {
      {"read-only file", true, true, false},
      {"read-only folder", true, false, true},
      {"read-only file and folder", true, false, false},
      {"no file, read-only folder", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("store");
    const std::string path = dir.File("store.db");
    if (c.fileExists) {
      RecordingConsole console;
      SqliteStore store(path, console);
      store.SetInt("GameMode", 4);
      store.SetText("Button_0_Color", "ED660D");
    }
    // Mode bits for the owner (a normal user) and for others (root's child running as nobody) alike.
    if (c.fileExists) fs::permissions(path, c.fileWritable ? fs::perms(0666) : fs::perms(0444));
    fs::permissions(dir.Path(), c.folderWritable ? fs::perms(0777) : fs::perms(0555));

    EXPECT_EQ(InChild(true, [&] { return CheckUnwritableStore(path, c.fileExists); }), "");

    fs::permissions(dir.Path(), fs::perms(0755));
    if (c.fileExists) {
      fs::permissions(path, fs::perms(0644));
      RecordingConsole console;
      SqliteStore store(path, console);
      EXPECT_EQ(store.GetInt("GameMode", -1), 4);
      EXPECT_FALSE(store.Has("NewKey"));
      EXPECT_TRUE(console.errors.empty());
    }
    EXPECT_TRUE(dir.Matching("store.db.damaged").empty());
  }
}

// A disk that fills up during the run: writes fail, the game sees its values, the file stays sound; once
// space is freed, the next write saves what was kept in memory.
TEST(SqliteStore, FullDiskKeepsWritesInMemoryUntilTheyGoThrough) {
  TempFolder dir("store");
  const std::string path = dir.File("store.db");
  const std::string report = InChild(false, [&] {
    std::string failures;
    RecordingConsole console;
    SqliteStore store(path, console);
    store.SetInt("HighScore_Classic", 7);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = 1;  // no file may grow past one byte: every write fails as on a full disk
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int i = 0; i < 50; ++i)
      store.SetText("filler" + std::to_string(i), std::string(200, 'x'));
    store.SetInt("HighScore_Classic", 9);
    CHILD_CHECK(store.GetInt("HighScore_Classic", 0) == 9);
    CHILD_CHECK(store.GetText("filler49", "") == std::string(200, 'x'));
    CHILD_CHECK(!store.AllWritesPersisted());
    CHILD_CHECK(console.errors.size() == 1);
    if (!failures.empty()) {
      for (const auto& e : console.errors)
        failures += " console: " + e;
      return failures;
    }
    RecordingConsole quiet;
    {
      SqliteStore reopened(path, quiet);
      CHILD_CHECK(reopened.GetInt("HighScore_Classic", 0) == 7);
    }
    limit.rlim_cur = unlimited;
    setrlimit(RLIMIT_FSIZE, &limit);
    store.SetInt("GameMode", 3);
    CHILD_CHECK(store.AllWritesPersisted());
    CHILD_CHECK(console.errors.size() == 1);
    return failures;
  });
  EXPECT_EQ(report, "");

  RecordingConsole console;
  SqliteStore store(path, console);
  EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 9);
  EXPECT_EQ(store.GetText("filler49", ""), std::string(200, 'x'));
  EXPECT_EQ(store.GetInt("GameMode", 0), 3);
  EXPECT_TRUE(console.errors.empty());
}

// Two copies of the game start at the same moment on a store that is not there yet, each plays a game to its
// end (the counter read and raised in the end's batch) and quits, many times over: every game is counted,
// neither copy keeps a write in memory or fails a checkpoint or a copy, and no temporary copy is left behind.
// (A file held busy past the busy timeout is said once; the write then lands later.)
TEST(SqliteStore, TwoProcessesStartingOnANewStoreBothLand) {
  constexpr int kRounds = 25;
  constexpr int kCopies = 2;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder dir("store");
    const std::string path = dir.File("store.db");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<std::pair<pid_t, int>> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
      int report[2];
      ASSERT_EQ(pipe(report), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        close(report[0]);
        alarm(20);
        char start;
        std::string failures;
        if (read(go[0], &start, 1) != 1) failures = "no start";
        RecordingConsole console;
        {
          SqliteStore store(path, console);
          {
            KeyValueStore::Batch batch(store);
            store.SetInt("TotalGamesPlayed", store.GetInt("TotalGamesPlayed", 0) + 1);
            store.SetInt("HighScore_Classic", std::max(store.GetInt("HighScore_Classic", 0), 10 + copy));
          }
          store.CheckpointWhenIdle(true);
          store.Checkpoint();  // on quit; the other copy reading just now puts it off, without a word
          CHILD_CHECK(store.AllWritesPersisted());
        }
        for (const auto& e : console.errors) {
          if (e.find("is held busy by another connection") == std::string::npos) failures += " console: " + e;
        }
        if (write(report[1], failures.data(), failures.size()) < 0) _exit(1);
        _exit(0);
      }
      close(report[1]);
      copies.emplace_back(pid, report[0]);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", kCopies), kCopies);
    close(go[1]);
    for (const auto& [pid, fd] : copies) {
      const std::string report = ReadAll(fd);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(report, "");
    }
    RecordingConsole console;
    SqliteStore store(path, console);
    EXPECT_EQ(store.GetInt("TotalGamesPlayed", 0), kCopies);
    EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 10 + kCopies - 1);
    EXPECT_GE(EntriesInDatabaseFile(dir, SqliteStore::BackupPath(path)), 2);
    EXPECT_EQ(dir.Matching("store.db-backup.tmp").size(), 0u);
    EXPECT_TRUE(console.errors.empty());
  }
}

// Another connection holds the file. Writes that find it locked past the busy timeout (a game's end: its
// batch) wait in memory, where the game reads them, with one line; the frame's upkeep writes them together
// once the lock is let go. A checkpoint that finds a reader on an older snapshot is put off without a word
// and made in a frame after the reader is gone.
TEST(SqliteStore, ABusyFileIsWaitedForAndNeverPlayedOnMemory) {
  TempFolder dir("store");
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore store(path, console);
  store.SetInt("Start", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  const auto upkeepOnceDue = [&] {
    for (int i = 0; i < 1000 && !store.CheckpointDue(); ++i)
      usleep(1000);
    return store.CheckpointWhenIdle(true);
  };

  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    KeyValueStore::Batch batch(store);
    store.SetInt("TotalGamesPlayed", 1);
    store.SetInt("HighScore_Classic", 12);
  }
  EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 12);
  EXPECT_FALSE(store.AllWritesPersisted());
  EXPECT_EQ(CountRows(path), 1);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  upkeepOnceDue();
  EXPECT_TRUE(store.AllWritesPersisted());
  EXPECT_EQ(CountRows(path), 3);

  ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM entries", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("Later", 1);
  EXPECT_FALSE(store.Checkpoint());
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(upkeepOnceDue());
  EXPECT_EQ(LogBytes(path), kOneFrameLog);
  sqlite3_close(other);

  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_NE(console.errors[0].find("is held busy by another connection"), std::string::npos);
  SqliteStore reopened(path, console);
  EXPECT_EQ(reopened.GetInt("HighScore_Classic", 0), 12);
  EXPECT_EQ(reopened.GetInt("Later", 0), 1);
}

}  // namespace
}  // namespace vorlune
