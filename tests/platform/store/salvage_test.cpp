// Salvage: files that are not a usable store are moved aside and a fresh one takes their place with what
// their sources hold, records at their highest; files that are not the store's own are left as they are.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace vorlune {
namespace {

using testing::Check;
using testing::CountRows;
using testing::InChild;
using testing::ReadBytes;
using testing::RecordingConsole;
using testing::TempFolder;
using testing::WriteBytes;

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
    TempFolder dir("store");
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

// Puts the write-ahead log of another database (one that made an empty `entries` table) beside the store at
// `path`: SQLite replays it over the store.
void PutLogOfAnotherDatabase(const TempFolder& dir, const std::string& path) {
  const std::string other = dir.File("other.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::filesystem::copy_file(other + "-wal", path + "-wal");
  sqlite3_close(db);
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
    std::function<void(const TempFolder& dir, const std::string& path)> make;
    std::vector<std::pair<std::string, std::string>> reads;  // key, value as Entries() prints it
    std::size_t entries;                                     // how many the store holds
    const char* console;    // what its one error line says; null: no line, and nothing is moved aside
    int asideRows;          // rows of `entries` in the moved-aside file (-1: not a database)
    bool asideLog = false;  // the file's write-ahead log is moved beside it
  };
  const std::vector<Case> cases = {
      {"plain key-value table",
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
         Exec(p,
              "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER CHECK(kind = 0), value);"
              "INSERT INTO entries VALUES('HighScore_Classic', 0, 17)");
       },
       {{"HighScore_Classic", "17"}},
       1,
       "carried over 1 entry",
       1},
      {"a plain table over a good copy",
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder& dir, const std::string& p) {
         MakeCheckpointedStore(p, 303);
         PutLogOfAnotherDatabase(dir, p);
       },
       {{"HighScore_Classic", "10"}, {"Key_302", "302"}},
       304,
       "restored 304 entries",
       0,  // with the log replayed over it again
       true},
      {"not a database, with a good copy",
       [](const TempFolder&, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
         MakeCheckpointedStore(p, 5);
         WriteBytes(p + "-wal", std::string(5000, 'x'));
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       nullptr,
       0},
      {"a garbage shared-memory index",
       [](const TempFolder&, const std::string& p) {
         MakeCheckpointedStore(p, 5);
         WriteBytes(p + "-shm", std::string(40000, '\xAB'));
       },
       {{"HighScore_Classic", "10"}, {"Key_4", "4"}},
       6,
       nullptr,
       0},
      // A kill leaves the store's own log beside it, with writes newer than the last good copy.
      {"its own log, left by a kill",
       [](const TempFolder& dir, const std::string& p) {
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
       [](const TempFolder&, const std::string& p) {
         Exec(p, "CREATE TABLE entries(key TEXT PRIMARY KEY, kind INTEGER, value)");
       },
       {},
       0,
       nullptr,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("store");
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
    std::function<void(const TempFolder& dir, const std::string& path)> make;
    std::vector<std::pair<std::string, std::int32_t>> records;  // what the store reads at once
    const char* line;                                           // in its one console line
    bool onMemory;
    Child child = Child::Plain;
  };
  const auto withRecord = [&](const char* key, std::int32_t copied, std::int32_t value) {
    return [&schema, key, copied, value](const TempFolder&, const std::string& p) {
      MakeStoreWithRecord(p, schema, key, copied, value);
    };
  };
  const std::vector<Case> cases = {
      {"a FIFO",
       [](const TempFolder&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       {},
       "is a FIFO, not a regular file",
       true},
      {"a folder",
       [](const TempFolder&, const std::string& p) { std::filesystem::create_directory(p); },
       {},
       "is a folder, not a regular file",
       true},
      {"a symbolic link to itself",
       [](const TempFolder&, const std::string& p) { std::filesystem::create_symlink(p, p); },
       {},
       "cannot be looked up",
       true},
      {"another program's database",
       [](const TempFolder&, const std::string& p) {
         Exec(p,
              "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1, 'mine')");
       },
       {},
       "is a database of another program (it holds notes and no entries)",
       true},
      {"a read-only file in a read-only folder",
       [&](const TempFolder& dir, const std::string& p) {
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
       [&](const TempFolder&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 399, 399);
         std::filesystem::resize_file(p, 0);
       },
       {{"HighScore_Classic", 399}},
       "was empty (0 bytes); restored 3 entries",
       false},
      // The last page is cut short: its index no longer finds the first key written, which every check but
      // the full one misses. The table still holds it, higher than the copy.
      {"a file truncated by one byte",
       [&](const TempFolder&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Reverse", 300, 399);
         std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1);
       },
       {{"HighScore_Reverse", 399}},
       "integrity check",
       false},
      // Replayed over the file, another database's log empties it; the file alone still holds the record,
      // higher than the copy.
      {"a write-ahead log of another database",
       [&](const TempFolder& dir, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 300, 399);
         PutLogOfAnotherDatabase(dir, p);
       },
       {{"HighScore_Classic", 399}},
       "came up empty; moved it to",
       false},
      // A kill between a repair's two renames: the damaged file has gone aside, its fresh store is beside.
      {"a repair cut short",
       [&](const TempFolder&, const std::string& p) {
         MakeStoreWithRecord(p, schema, "HighScore_Classic", 300, 399);
         std::filesystem::rename(p, p + ".restoring");
       },
       {{"HighScore_Classic", 399}},
       "was cut short; its fresh store",
       false},
      // No primary key, and a later row of 1 under each record: the highest stays.
      {"duplicate rows",
       [](const TempFolder&, const std::string& p) {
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
    TempFolder dir("store");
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
