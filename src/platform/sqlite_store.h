// The persistent key-value store: one SQLite database file.
//
// Layout: one table `entries(key TEXT PRIMARY KEY, kind INTEGER, value)`; kind is KeyValueStore::Kind, value
// an INTEGER, a REAL (a float widened to double, so it reads back bit for bit; a NaN, which SQLite cannot
// hold as REAL, is kept as its four bytes in a BLOB) or TEXT. WAL journal with synchronous=NORMAL: every
// write is its own transaction and survives a crash or kill of the game once it has returned; only a power
// loss or OS crash can lose the writes since the last Checkpoint(). Where SQLite cannot keep a write-ahead
// log (no shared memory on the file system, an in-memory database) the store says so once and uses its
// rollback journal with synchronous=FULL, so that a write that has returned is synced. Keys and values only
// ever reach SQL as bound parameters of statements prepared once.
//
// Reads come from a write-through cache: a write goes to SQLite as its own transaction first and then to the
// cache, a read that misses goes to SQLite and remembers what it found (an absent key too). Another
// connection (a second copy of the game) may write the same file, so reads ask SQLite for the file's data
// version, which changes only when some other connection has committed, and drop the whole cache when it
// did. Without a frame clock every read asks; with one (SetFrameClock: the scene's frame count) the first
// read of each frame asks and the frame's other reads trust its answer, so another copy's write is seen one
// frame late at most. A store's own writes are read back at once either way.
//
// A write of the value that the cache knows the file holds would change nothing: it is not sent. The cache is
// trusted for it as for a read (checked once a frame with a clock, at that moment without one), so a value
// another copy overwrote earlier in the same frame may be skipped: the two copies' writes then land as if
// this one's had come first. Every other write reaches SQLite as its own transaction before it returns.
//
// The log is never checkpointed inside a write (automatic checkpoints are off, so no write waits for a
// sync). The app checkpoints on background and quit (Checkpoint) and offers idle time outside a game
// (CheckpointWhenIdle): once the log holds kIdleCheckpointPages pages a frame outside a game has a thread of
// the store's own, on a connection of its own, copy it back (the frame does not wait for the sync), and
// should a session somehow never leave a game, kForcedCheckpointPages bounds the log anyway.
//
// Each checkpoint that succeeds leaves a copy of the whole database beside it, "<path>-backup" (written to a
// temporary name, synced and renamed over the last one): the last known-good store. An idle checkpoint writes
// it on its thread; Checkpoint() writes it unless nothing was written since the last copy.
//
// Failures never stop the game:
// - a file that is not a database, is damaged, or cannot take a write of a known key (an `entries` table of
//   another shape, a view, a constraint the store's rows break: a write inside a transaction that is rolled
//   back tries it at open) is moved aside to "<path>.damaged-YYYYMMDD-HHMMSS" (its write-ahead log with it)
//   and a fresh file takes its place. Every row of the old file that reads as one of the schema's keys with a
//   value of its kind is carried over into it, over the last known-good copy when there is one; one console
//   error line says what was moved, restored and carried over;
// - a file that was there before but comes up empty (a write-ahead log of another database replayed over it)
//   while its last known-good copy holds entries is moved aside the same way and the copy restored (a file
//   that is not there at all starts empty: that is how a player starts afresh);
// - a store that cannot be written (read-only file or folder, full disk, a value longer than SQLite takes)
//   serves what it could read, keeps later values in memory so the game still sees its own writes, and says
//   so once on the console;
// - an entry whose value is not of its kind (edited by hand) reads as absent, with one console line per key.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorlune {

class SqliteStore : public KeyValueStore {
 public:
  // Opens the database at `path`, creating it when absent. Problems are reported to `console`. `schema`
  // names the keys whose rows are worth carrying over from a damaged file, and how each is read.
  SqliteStore(std::string path, ConsoleLog& console, const Schema& schema = {});
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;
  ~SqliteStore() override;

  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const override;
  float GetFloat(std::string_view key, float fallback) const override;
  std::string GetText(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetText(std::string_view key, std::string_view value) override;
  bool Has(std::string_view key) const override;
  std::vector<Entry> Entries() const override;

  // Copies the write-ahead log into the database file and syncs both, so the writes so far survive a power
  // loss too. Called when the app goes to the background and when it quits. False when it could not.
  bool Checkpoint();

  // About 1 MiB of log at the default page size: a game end writes a few pages, so this is many games' worth,
  // and a checkpoint syncs at most once per that many writes.
  static constexpr int kIdleCheckpointPages = 256;
  // About 16 MiB: the log's bound when no idle frame comes (a checkpoint then runs even during a game).
  static constexpr int kForcedCheckpointPages = 4096;
  // Pages written to the log since its last checkpoint (an estimate from the commits seen by this
  // connection).
  int LogPages() const { return logPages_; }
  // True when a call to CheckpointWhenIdle would do something in an idle frame.
  bool CheckpointDue() const { return logPages_ >= kIdleCheckpointPages; }
  // Starts copying the log into the database on the store's checkpoint thread (never waiting on other
  // connections), when the log has grown past kIdleCheckpointPages and no game runs, or past
  // kForcedCheckpointPages. True when it started one. Returns at once.
  bool CheckpointWhenIdle(bool outsideGame);
  // Waits until a checkpoint started by CheckpointWhenIdle has ended (and reports its failure, if any).
  void FinishIdleCheckpoint();

  // Reads trust the data version asked in the frame that `frameCount` names (null: every read asks). The
  // clock must stay valid until it is replaced.
  void SetFrameClock(std::function<std::uint64_t()> frameCount);
  // Writes sent to SQLite (each its own transaction) since the store opened; a write of what the file
  // already holds is not sent.
  std::uint64_t WritesSent() const { return writesSent_; }

  const std::string& Path() const { return path_; }
  // Where the last known-good copy lives.
  static std::string BackupPath(const std::string& path) { return path + "-backup"; }
  // False while some values live only in memory (the file could not be written).
  bool AllWritesPersisted() const { return memoryOnly_.empty() && !unwritable_; }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  enum class Opened { Ok, ReadOnly, Damaged, Unwritable };

  using Rows = std::map<std::string, Value, std::less<>>;

  Opened OpenAt(const std::string& target, int flags, std::string& error);
  bool OpenForReading(std::string& error);
  void Close();
  // Tries a write of each kind inside a transaction that is rolled back; Damaged when the table refuses it.
  Opened ProbeWrites(std::string& error);
  bool CameUpEmpty() const;   // a file that held pages before it was opened has no entry
  int BackupEntries() const;  // entries of a sound last good copy; -1 when there is none
  // Rows of the open file that read as schema keys with a value of their kind.
  Rows Salvage() const;
  // Moves the open file (damaged, or come up empty) aside and starts a fresh one: the last good copy when
  // it holds entries, with the damaged file's salvaged rows written over it. Says so in one console line.
  void Replace(bool damaged, const std::string& why);
  std::string MoveAside(std::string& error) const;
  void ReportUnwritable(std::string_view why) const;
  const Value* Lookup(std::string_view key) const;
  bool Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const;
  void Write(std::string_view key, Value value);
  // One upsert, its SQLite result; `bound`: it reached SQLite (a value too long for it is not bound).
  int Upsert(std::string_view key, const Value& value, bool& bound);
  bool Persist(std::string_view key, const Value& value);  // one upsert; false (and reported) on failure
  // Drops the cache when another connection has written since it was filled (asked once a frame with a
  // frame clock).
  void DropCacheIfChanged() const;
  bool FileHolds(std::string_view key, const Value& value) const;  // as far as the cache knows
  const Value* Remember(std::string_view key, std::optional<Value> value) const;
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);

  std::string path_;
  ConsoleLog* console_;
  std::map<std::string, Kind, std::less<>> schema_;
  bool fresh_ = false;  // the file held no page when it was opened
  std::string backup_;  // the last good copy's path; empty for a database without a file
  // This connection's count of changed rows when the last copy was written or handed to the checkpoint
  // thread; -1 before the first.
  std::int64_t copiedChanges_ = -1;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  mutable std::int64_t seenDataVersion_ = -1;
  std::function<std::uint64_t()> frameClock_;
  mutable std::optional<std::uint64_t> versionFrame_;  // the frame whose data version was asked, if any
  std::uint64_t writesSent_ = 0;
  // What the file holds under each key read or written so far; nullopt where it holds nothing readable.
  mutable std::map<std::string, std::optional<Value>, std::less<>> cache_;
  int logPages_ = 0;    // frames of the log no checkpoint was asked to copy
  int logFrames_ = 0;   // frames in the log after the last commit
  int logCopied_ = 0;   // frames handed to the last idle checkpoint
  struct Checkpointer;  // the thread that runs idle checkpoints, started by the first
  std::unique_ptr<Checkpointer> checkpointer_;
  bool unwritable_ = false;                  // known before any write: opened read-only or not at all
  mutable bool reportedUnwritable_ = false;  // the one console line about it has been written
  mutable bool reportedReadError_ = false;
  mutable std::set<std::string, std::less<>> reportedMalformed_;
  std::map<std::string, Value, std::less<>> memoryOnly_;  // writes that could not reach the file
};

}  // namespace vorlune
