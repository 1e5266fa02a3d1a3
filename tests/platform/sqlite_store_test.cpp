#include "platform/sqlite_store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "store_test_support.h"

namespace vorlune {
namespace {

using testing_support::LogBytes;
using testing_support::ReadBytes;
using testing_support::RecordingConsole;
using testing_support::ScratchDir;
using testing_support::WriteBytes;

std::uint32_t Bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

TEST(SqliteStore, ValuesReadBackExactlyAfterReopen) {
  ScratchDir dir;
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
  ScratchDir dir;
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
  ScratchDir dir;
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
    ScratchDir dir;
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
  ScratchDir dir;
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
  ScratchDir dir;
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

TEST(SqliteStore, CheckpointPutsEveryWriteInTheDatabaseFile) {
  ScratchDir dir;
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

// Entries of the database file alone, as a power loss right now would leave it (the log is not read).
int EntriesInDatabaseFile(ScratchDir& dir, const std::string& path) {
  const std::string copy = dir.File("alone.db");
  std::filesystem::remove(copy);
  std::filesystem::copy_file(path, copy);
  sqlite3* db = nullptr;
  sqlite3_open(copy.c_str(), &db);
  sqlite3_stmt* count = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    n = sqlite3_column_int(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  std::filesystem::remove(copy);
  return n;
}

// A second copy of the game on the same file: each read sees what the other last wrote, whatever either had
// read (and remembered) before, and a write of its own in between does not hide the other's.
TEST(SqliteStore, TwoStoresOnOneFileReadEachOthersWrites) {
  ScratchDir dir;
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore a(path, console);
  SqliteStore b(path, console);
  a.SetInt("Level", 1);
  EXPECT_EQ(a.GetInt("Level", 0), 1);
  EXPECT_FALSE(a.Has("Name"));

  b.SetInt("Level", 2);
  b.SetText("Name", "Ada");
  EXPECT_EQ(a.GetInt("Level", 0), 2);
  EXPECT_EQ(a.GetText("Name", ""), "Ada");

  b.SetFloat("Level", 0.5f);
  a.SetInt("Other", 3);
  EXPECT_EQ(a.GetInt("Level", -1), -1);
  EXPECT_EQ(a.GetFloat("Level", 0.0f), 0.5f);
  EXPECT_EQ(b.GetInt("Other", 0), 3);

  // A hand edit through SQLite itself, to a value not of its kind, reads as absent.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE entries SET value = 'x' WHERE key = 'Other'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(a.GetInt("Other", -1), -1);
  EXPECT_EQ(console.errors.size(), 1u);
  a.SetInt("Other", 4);
  EXPECT_EQ(a.GetInt("Other", -1), 4);
  EXPECT_EQ(b.GetInt("Other", -1), 4);
}

// A write of what the file already holds changes nothing and is not sent; anything else is, even a value the
// store wrote itself once another copy has overwritten it since, from the frame after that write (within the
// frame the cache is trusted, as for reads).
TEST(SqliteStore, OnlyWritesThatChangeTheFileReachSqlite) {
  ScratchDir dir;
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore a(path, console);
  SqliteStore b(path, console);
  std::uint64_t frame = 1;
  a.SetFrameClock([&frame] { return frame; });
  a.SetInt("Games", 3);
  a.SetFloat("Pitch", 0.0f);
  a.SetText("Name", "Ada");
  a.SetFloat("Odd", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(a.GetInt("Unread", 7), 7);  // an absent key remembered as absent

  struct Case {
    const char* what;
    std::function<void()> write;
    bool sent;
  };
  const Case cases[] = {
      {"the same int", [&] { a.SetInt("Games", 3); }, false},
      {"the same text", [&] { a.SetText("Name", "Ada"); }, false},
      {"the same float", [&] { a.SetFloat("Pitch", 0.0f); }, false},
      {"the same NaN", [&] { a.SetFloat("Odd", std::numeric_limits<float>::quiet_NaN()); }, false},
      {"another int", [&] { a.SetInt("Games", 4); }, true},
      {"the same number as another kind", [&] { a.SetFloat("Games", 4.0f); }, true},
      {"a float of other bits", [&] { a.SetFloat("Pitch", -0.0f); }, true},
      {"an empty text", [&] { a.SetText("Name", ""); }, true},
      {"a key known to be absent", [&] { a.SetInt("Unread", 7); }, true},
      {"a value another copy has overwritten in this frame",
       [&] {
         b.SetText("Name", "Bo");
         a.SetText("Name", "");
       },
       false},
      {"a value another copy has overwritten in an earlier frame",
       [&] {
         b.SetInt("Games", 9);
         ++frame;
         a.SetFloat("Games", 4.0f);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = a.WritesSent();
    c.write();
    EXPECT_EQ(a.WritesSent() - before, c.sent ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(b.GetFloat("Games", 0.0f), 4.0f);
  EXPECT_EQ(Bits(b.GetFloat("Pitch", 1.0f)), Bits(-0.0f));
  EXPECT_EQ(b.GetText("Name", "?"), "Bo");  // the skipped write counts as the earlier of the two
  EXPECT_EQ(b.GetInt("Unread", 0), 7);
  EXPECT_TRUE(console.errors.empty());
}

// With the scene's frame count as its clock a store asks for the data version once a frame: another copy's
// write is read from the next frame on (or after a checkpoint, which the app makes going to the background),
// and the store's own writes at once.
TEST(SqliteStore, WithAFrameClockAnotherCopysWritesAreSeenFromTheNextFrame) {
  ScratchDir dir;
  RecordingConsole console;
  const std::string path = dir.File("store.db");
  SqliteStore a(path, console);
  SqliteStore b(path, console);
  std::uint64_t frame = 1;
  a.SetFrameClock([&frame] { return frame; });
  a.SetInt("Level", 1);
  EXPECT_EQ(a.GetInt("Level", 0), 1);

  b.SetInt("Level", 2);
  b.SetText("Name", "Ada");
  a.SetInt("Mine", 5);
  EXPECT_EQ(a.GetInt("Mine", 0), 5);
  ++frame;
  EXPECT_EQ(a.GetInt("Level", 0), 2);
  EXPECT_EQ(a.GetText("Name", ""), "Ada");

  b.SetInt("Level", 3);
  ASSERT_TRUE(a.Checkpoint());
  EXPECT_EQ(a.GetInt("Level", 0), 3);

  // Without the clock every read asks again.
  a.SetFrameClock(nullptr);
  b.SetInt("Level", 4);
  EXPECT_EQ(a.GetInt("Level", 0), 4);
  EXPECT_TRUE(console.errors.empty());
}

// A log that has started over, holding one frame: its header and one page of the default size.
constexpr std::int64_t kOneFrameLog = 32 + 24 + 4096;

// No write copies the log into the database file (that would sync inside the write); an idle frame outside a
// game has it copied once the log has grown, and a log that did not start over (no idle frame came) is
// copied and truncated, outside a game or, once it is longer still, even during one.
TEST(SqliteStore, OnlyIdleCheckpointsCopyTheLogIntoTheDatabase) {
  ScratchDir dir;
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

// Files that are not a usable store are kept, byte for byte, under a new name; the game starts on a fresh
// store.
TEST(SqliteStore, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  const auto makeStore = [](const std::string& path) {
    RecordingConsole quiet;
    SqliteStore store(path, quiet);
    for (int i = 0; i < 400; ++i)
      store.SetText("key" + std::to_string(i), std::string(40, 'v'));
  };
  const std::vector<Case> cases = {
      {"text file", [](const std::string& p) { WriteBytes(p, "GameMode=3\nthis is not a database\n"); }},
      {"header wiped",
       [&](const std::string& p) {
         makeStore(p);
         std::string bytes = ReadBytes(p);
         std::memset(bytes.data(), 0, 100);
         WriteBytes(p, bytes);
       }},
      {"page overwritten",
       [&](const std::string& p) {
         makeStore(p);
         std::string bytes = ReadBytes(p);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         std::memset(bytes.data() + 4096, 0xAB, 4096);
         WriteBytes(p, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.File("store.db");
    c.make(path);
    const std::string original = ReadBytes(path);

    RecordingConsole console;
    {
      SqliteStore store(path, console);
      EXPECT_TRUE(store.Entries().empty());
      store.SetInt("GameMode", 2);
    }
    ASSERT_EQ(console.errors.size(), 1u);
    EXPECT_NE(console.errors[0].find("moved it to"), std::string::npos) << console.errors[0];
    auto aside = dir.Matching("store.db.damaged-");
    std::erase_if(aside, [](const std::string& name) { return name.ends_with("-wal"); });
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(console.errors[0].find(aside[0]), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.File(aside[0])), original);

    SqliteStore reopened(path, console);
    EXPECT_EQ(reopened.GetInt("GameMode", 0), 2);
    EXPECT_EQ(console.errors.size(), 1u);
  }
}

// Runs SQL on the database at `path` with SQLite alone, as another program would.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Rows in `table` of the database at `path`, read with SQLite alone; -1 when it cannot be read.
int CountRows(const std::string& path, const char* table = "entries") {
  sqlite3* db = nullptr;
  sqlite3_stmt* count = nullptr;
  int n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &count, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    n = sqlite3_column_int(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return n;
}

// A store with `n` entries ("Key_0" = 0, …) and the game's high score 10, checkpointed: its last good copy
// is beside it.
void MakeCheckpointedStore(const std::string& path, int n) {
  RecordingConsole quiet;
  SqliteStore store(path, quiet);
  store.SetInt("HighScore_Classic", 10);
  for (int i = 0; i < n; ++i)
    store.SetInt("Key_" + std::to_string(i), i);
  ASSERT_TRUE(store.Checkpoint());
  ASSERT_TRUE(std::filesystem::exists(SqliteStore::BackupPath(path)));
}

// A file the store cannot use as it stands is moved aside whole and a fresh one takes its place: every row
// that reads as a key of the schema with a value of its kind is carried over, on top of the last good copy
// where the file came up damaged or empty and that copy holds entries. The fresh store takes writes. Damage
// the store can live with leaves everything where it is.
TEST(SqliteStore, UnusableStoresAreSalvagedIntoAFreshOne) {
  using Kind = KeyValueStore::Kind;
  const KeyValueStore::Schema schema = {{"HighScore_Classic", Kind::Int, true},
                                        {"GameMode", Kind::Int},
                                        {"Button_0_Frequency", Kind::Float},
                                        {"Button_0_Color", Kind::Text},
                                        {"TotalGamesPlayed", Kind::Int}};
  struct Case {
    const char* name;
    std::function<void(const ScratchDir& dir, const std::string& path)> make;
    std::vector<std::pair<std::string, std::string>> reads;  // key, value as Entries() prints it
    std::size_t entries;                                     // how many the store holds
    const char* console;    // what its one error line says; null: no line, and nothing is moved aside
    int asideRows;          // rows of `entries` in the moved-aside file (-1: not a database)
    bool asideLog = false;  // the file's write-ahead log is moved beside it
  };
  const std::vector<Case> cases = {
      {"plain key-value table",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE entries(key, value);"
              "INSERT INTO entries VALUES('HighScore_Classic', 17), ('Button_0_Color', 'ED660D'),"
              "('Button_0_Frequency', 0.0022), ('GameMode', '3'), ('Unknown', 5), ('TotalGamesPlayed', "
              "'many'),"
              "('Button_0_Color', 12)");
       },
       {{"HighScore_Classic", "17"},
        {"Button_0_Color", "ED660D"},
        {"Button_0_Frequency", "0.00219999999"},
        {"GameMode", "3"}},
       4,
       "carried over 4 entries",
       7},
      // No primary key: a key may have several rows, and the last one that reads wins.
      {"the store's columns without a primary key",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE entries(key TEXT, kind INTEGER, value);"
              "INSERT INTO entries VALUES('HighScore_Classic', 0, 12), ('HighScore_Classic', 0, 17),"
              "('GameMode', 0, 2), ('GameMode', 2, 'two'), ('Button_0_Frequency', 1, 0.5)");
       },
       {{"HighScore_Classic", "17"}, {"GameMode", "2"}, {"Button_0_Frequency", "0.5"}},
       3,
       "carried over 3 entries",
       5},
      {"a view",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE kv(k TEXT, v); INSERT INTO kv VALUES('HighScore_Classic', 17), ('GameMode', 1);"
              "CREATE VIEW entries AS SELECT k AS key, 0 AS kind, v AS value FROM kv");
       },
       {{"HighScore_Classic", "17"}, {"GameMode", "1"}},
       2,
       "carried over 2 entries",
       2},
      // Reads work, every write fails.
      {"an extra NOT NULL column",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value, owner TEXT NOT NULL);"
              "INSERT INTO entries VALUES('HighScore_Classic', 0, 17, 'me'), ('Button_0_Frequency', 1, 0.5, "
              "'me')");
       },
       {{"HighScore_Classic", "17"}, {"Button_0_Frequency", "0.5"}},
       2,
       "carried over 2 entries",
       2},
      // Only writes of one kind fail.
      {"a check that only whole numbers pass",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER CHECK(kind = 0), value);"
              "INSERT INTO entries VALUES('HighScore_Classic', 0, 17)");
       },
       {{"HighScore_Classic", "17"}},
       1,
       "carried over 1 entry",
       1},
      {"a plain table over a good copy",
       [](const ScratchDir&, const std::string& p) {
         MakeCheckpointedStore(p, 3);
         for (const char* suffix : {"", "-wal", "-shm"})
           std::filesystem::remove(p + suffix);
         Exec(p, "CREATE TABLE entries(key, value); INSERT INTO entries VALUES('HighScore_Classic', 17)");
       },
       {{"HighScore_Classic", "17"}, {"Key_2", "2"}},
       4,
       "restored 4 entries",
       1},
      // SQLite replays a log that is not the file's own: the store comes up empty.
      {"a write-ahead log of another database",
       [](const ScratchDir& dir, const std::string& p) {
         MakeCheckpointedStore(p, 303);
         const std::string other = dir.File("other.db");
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         std::filesystem::copy_file(other + "-wal", p + "-wal");
         sqlite3_close(db);
       },
       {{"HighScore_Classic", "10"}, {"Key_302", "302"}},
       304,
       "restored 304 entries",
       0,  // with the log replayed over it again
       true},
      {"not a database, with a good copy",
       [](const ScratchDir&, const std::string& p) {
         MakeCheckpointedStore(p, 5);
         {
           RecordingConsole quiet;
           SqliteStore store(p, quiet);
           store.SetInt("Key_9", 9);  // after the copy was made: lost with the file
         }
         WriteBytes(p, "GameMode=3\n");
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       "restored 6 entries",
       -1},
      // Damage the store can live with.
      {"a garbage write-ahead log",
       [](const ScratchDir&, const std::string& p) {
         MakeCheckpointedStore(p, 5);
         WriteBytes(p + "-wal", std::string(5000, 'x'));
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       nullptr,
       0},
      {"a garbage shared-memory index",
       [](const ScratchDir&, const std::string& p) {
         MakeCheckpointedStore(p, 5);
         WriteBytes(p + "-shm", std::string(40000, '\xAB'));
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       nullptr,
       0},
      // A kill leaves the store's own log beside it, with writes newer than the last good copy.
      {"its own log, left by a kill",
       [](const ScratchDir& dir, const std::string& p) {
         const std::string live = dir.File("live.db");
         MakeCheckpointedStore(live, 0);
         RecordingConsole quiet;
         SqliteStore store(live, quiet);
         for (int i = 0; i < 5; ++i)
           store.SetInt("Key_" + std::to_string(i), i);
         for (const char* suffix : {"", "-wal", "-backup"})
           std::filesystem::copy_file(live + suffix, p + suffix);
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       nullptr,
       0},
      {"an empty store with no good copy",
       [](const ScratchDir&, const std::string& p) {
         Exec(p, "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)");
       },
       {},
       0,
       nullptr,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.File("store.db");
    c.make(dir, path);
    RecordingConsole console;
    {
      SqliteStore store(path, console, schema);
      for (const auto& [key, value] : c.reads) {
        const auto entries = store.Entries();
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.key == key; });
        EXPECT_EQ(it != entries.end() ? it->value : "(absent)", value) << key;
      }
      EXPECT_EQ(store.Entries().size(), c.entries);
      store.SetInt("TotalGamesPlayed", 5);
      EXPECT_TRUE(store.AllWritesPersisted());
    }
    auto aside = dir.Matching("store.db.damaged-");
    std::erase_if(aside, [](const std::string& name) { return name.ends_with("-wal"); });
    if (c.console == nullptr) {
      EXPECT_TRUE(console.errors.empty()) << console.errors.front();
      EXPECT_TRUE(aside.empty());
    } else {
      const std::string line = console.errors.size() == 1 ? console.errors[0] : "(not one line)";
      EXPECT_NE(line.find(c.console), std::string::npos) << line;
      EXPECT_EQ(aside.size(), 1u);
      if (aside.size() != 1) continue;
      EXPECT_NE(line.find(aside[0]), std::string::npos) << line;
      EXPECT_EQ(std::filesystem::exists(dir.File(aside[0]) + "-wal"), c.asideLog);
      EXPECT_EQ(CountRows(dir.File(aside[0])), c.asideRows);
    }
    RecordingConsole later;
    SqliteStore reopened(path, later, schema);
    EXPECT_EQ(reopened.GetInt("TotalGamesPlayed", 0), 5);
    EXPECT_EQ(reopened.Entries().size(), c.entries + 1);
    EXPECT_TRUE(later.errors.empty());
  }
}

// Runs `body` in a child process and returns what it reports (empty when every check held). With
// `withoutPrivileges`, a child running as root drops to `nobody`, so file permissions bind it.
std::string InChild(bool withoutPrivileges, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    if (withoutPrivileges && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      report = "could not drop privileges";
    } else {
      report = body();
    }
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    report.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " [child ended abnormally]";
  return report;
}

void Check(std::string& failures, bool ok, const char* what, int line) {
  if (!ok) failures += std::string(" failed: ") + what + " (line " + std::to_string(line) + ");";
}
#define CHILD_CHECK(cond) Check(failures, (cond), #cond, __LINE__)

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
    ScratchDir dir;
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
  ScratchDir dir;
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

// A session of 10,000 games with the store offered every frame as the app offers it: the frames of a game,
// its end's batch (the counter read and raised, a record, a flag), the idle frames after. The games come as
// fast as the store takes them, so writes keep coming while the checkpoint thread copies the log: it never
// grows past its bound all the same.
TEST(SqliteStore, TheLogStaysUnderItsBoundOverTenThousandGames) {
  ScratchDir dir;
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

// Two copies of the game start at the same moment on a store that is not there yet, each plays a game to its
// end (the counter read and raised in the end's batch) and quits, many times over: every game is counted,
// neither copy keeps a write in memory or fails a checkpoint or a copy, and no temporary copy is left behind.
// (A file held busy past the busy timeout is said once; the write then lands later.)
TEST(SqliteStore, TwoProcessesStartingOnANewStoreBothLand) {
  constexpr int kRounds = 25;
  constexpr int kCopies = 2;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir dir;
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
      std::string report;
      char buf[512];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0)
        report.append(buf, static_cast<std::size_t>(n));
      close(fd);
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
  ScratchDir dir;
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

// What is at `path`, byte for byte where it is a file: a file the store leaves alone must not change.
std::string Fingerprint(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "a link to " + std::filesystem::read_symlink(path).string();
  if (S_ISREG(st.st_mode)) return "a file of " + ReadBytes(path);
  return "a node of type " + std::to_string(st.st_mode & S_IFMT);
}

// A store file of the game's keys: `first` written first, then checkpointed (the last good copy holds
// `copied`), then raised to `value` and closed (the file holds it, the copy does not).
void MakeStoreWithRecord(const std::string& path, const KeyValueStore::Schema& schema, const char* first,
                         std::int32_t copied, std::int32_t value) {
  RecordingConsole quiet;
  SqliteStore store(path, quiet, schema);
  store.SetInt(first, copied);
  store.SetInt("GameMode", 3);
  store.SetInt("TotalGamesPlayed", 2);
  ASSERT_TRUE(store.Checkpoint());
  store.SetInt(first, value);
}

// Damaged and hostile files at the store's path. The store never waits on one, never lowers a record it can
// read anywhere (the file without its log, the last good copy, the rows still readable), never changes a file
// that is not its own, and says what it did in one console line. Where it cannot use the file at all the
// game plays on memory and the file stays as it was; otherwise the store it opens takes writes.
TEST(SqliteStore, DamagedAndHostileFilesKeepTheirRecord) {
  using Kind = KeyValueStore::Kind;
  const KeyValueStore::Schema schema = {{"HighScore_Classic", Kind::Int, true},
                                        {"HighScore_Reverse", Kind::Int, true},
                                        {"HighScore_Speed", Kind::Int, true},
                                        {"PlayedMode_0", Kind::Int, true},
                                        {"CgkI_achievement", Kind::Int, true},
                                        {"TotalGamesPlayed", Kind::Int},
                                        {"GameMode", Kind::Int}};
  enum class Child { Plain, WithoutPrivileges, FullDisk };
  struct Case {
    const char* name;
    std::function<void(const ScratchDir& dir, const std::string& path)> make;
    std::vector<std::pair<std::string, std::int32_t>> records;  // what the store reads at once
    const char* line;                                           // in its one console line
    bool onMemory;
    Child child = Child::Plain;
  };
  const auto withRecord = [&](const char* key, std::int32_t copied, std::int32_t value) {
    return [&schema, key, copied, value](const ScratchDir&, const std::string& p) {
      MakeStoreWithRecord(p, schema, key, copied, value);
    };
  };
  const std::vector<Case> cases = {
      {"a FIFO",
       [](const ScratchDir&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       {},
       "is a FIFO, not a regular file",
       true},
      {"a folder",
       [](const ScratchDir&, const std::string& p) { std::filesystem::create_directory(p); },
       {},
       "is a folder, not a regular file",
       true},
      {"a symbolic link to itself",
       [](const ScratchDir&, const std::string& p) { std::filesystem::create_symlink(p, p); },
       {},
       "cannot be looked up",
       true},
      {"another program's database",
       [](const ScratchDir&, const std::string& p) {
         Exec(p,
              "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1, 'mine')");
       },
       {},
       "is a database of another program (it holds notes and no entries)",
       true},
      {"a read-only file in a read-only folder",
       [&](const ScratchDir& dir, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 300, 399);
         std::filesystem::permissions(p, std::filesystem::perms(0444));
         std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
       },
       {{"HighScore_Classic", 399}},
       "cannot write",
       true,
       Child::WithoutPrivileges},
      {"a full disk",
       withRecord("HighScore_Classic", 300, 399),
       {{"HighScore_Classic", 399}},
       "cannot write",
       true,
       Child::FullDisk},
      // Restored in place from the last good copy.
      {"an empty file",
       [&](const ScratchDir&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 399, 399);
         std::filesystem::resize_file(p, 0);
       },
       {{"HighScore_Classic", 399}},
       "was empty (0 bytes); restored 3 entries",
       false},
      // The last page is cut short: its index no longer finds the first key written, which every check but
      // the full one misses. The table still holds it, higher than the copy.
      {"a file truncated by one byte",
       [&](const ScratchDir&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Reverse", 300, 399);
         std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1);
       },
       {{"HighScore_Reverse", 399}},
       "integrity check",
       false},
      // Replayed over the file, another database's log empties it; the file alone still holds the record,
      // higher than the copy.
      {"a write-ahead log of another database",
       [&](const ScratchDir& dir, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 300, 399);
         const std::string other = dir.File("other.db");
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         std::filesystem::copy_file(other + "-wal", p + "-wal");
         sqlite3_close(db);
       },
       {{"HighScore_Classic", 399}},
       "came up empty; moved it to",
       false},
      // A kill between a repair's two renames: the damaged file has gone aside, its fresh store is beside.
      {"a repair cut short",
       [&](const ScratchDir&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 300, 399);
         std::filesystem::rename(p, p + ".restoring");
       },
       {{"HighScore_Classic", 399}},
       "was cut short; its fresh store",
       false},
      // No primary key, and a later row of 1 under each record: the highest stays.
      {"duplicate rows",
       [](const ScratchDir&, const std::string& p) {
         std::string sql = "CREATE TABLE entries(key TEXT, kind INTEGER, value);";
         for (const char* key : {"HighScore_Classic", "HighScore_Reverse", "HighScore_Speed", "PlayedMode_0",
                                 "CgkI_achievement"})
           sql += std::string("INSERT INTO entries VALUES('") + key + "', 0, 399), ('" + key + "', 0, 1);";
         Exec(p, sql);
       },
       {{"HighScore_Classic", 399},
        {"HighScore_Reverse", 399},
        {"HighScore_Speed", 399},
        {"PlayedMode_0", 399},
        {"CgkI_achievement", 399}},
       "carried over 5 entries",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.File("store.db");
    c.make(dir, path);
    const std::string before = Fingerprint(path);

    EXPECT_EQ(
        InChild(c.child == Child::WithoutPrivileges,
                [&] {
                  alarm(20);  // a store that waits on the file ends the child, and the test fails
                  if (c.child == Child::FullDisk) {
                    signal(SIGXFSZ, SIG_IGN);
                    rlimit limit{};
                    getrlimit(RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = 1;
                    setrlimit(RLIMIT_FSIZE, &limit);
                  }
                  std::string failures;
                  RecordingConsole console;
                  SqliteStore store(path, console, schema);
                  for (const auto& [key, value] : c.records)
                    Check(failures, store.GetInt(key, -1) == value, key.c_str(), __LINE__);
                  store.SetInt("TotalGamesPlayed", 7);
                  CHILD_CHECK(store.GetInt("TotalGamesPlayed", 0) == 7);
                  CHILD_CHECK(store.AllWritesPersisted() == !c.onMemory);
                  CHILD_CHECK(console.errors.size() == 1);
                  CHILD_CHECK(!console.errors.empty() && console.errors[0].find(c.line) != std::string::npos);
                  for (const auto& e : console.errors)
                    failures += failures.empty() ? "" : " console: " + e;
                  return failures;
                }),
        "");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    EXPECT_TRUE(dir.Matching("store.db.restoring").empty());
    if (c.onMemory) {
      EXPECT_EQ(Fingerprint(path), before);
      EXPECT_TRUE(dir.Matching("store.db.damaged").empty());
      continue;
    }
    RecordingConsole later;
    SqliteStore reopened(path, later, schema);
    for (const auto& [key, value] : c.records)
      EXPECT_EQ(reopened.GetInt(key, -1), value) << key;
    EXPECT_EQ(reopened.GetInt("TotalGamesPlayed", 0), 7);
    EXPECT_TRUE(later.errors.empty()) << later.errors.front();
  }
}

}  // namespace
}  // namespace vorlune
