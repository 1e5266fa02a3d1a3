// Cache and coherence: two stores on one file read each other's writes, a write of what the file holds is not
// sent, and with a frame clock another copy's writes are seen from the next frame.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace vorlune {
namespace {

using testing::Bits;
using testing::RecordingConsole;
using testing::TempFolder;

// A second copy of the game on the same file: each read sees what the other last wrote, whatever either had
// read (and remembered) before, and a write of its own in between does not hide the other's.
TEST(SqliteStore, TwoStoresOnOneFileReadEachOthersWrites) {
  TempFolder dir("store");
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
  TempFolder dir("store");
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
  TempFolder dir("store");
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

}  // namespace
}  // namespace vorlune
