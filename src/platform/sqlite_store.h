// The persistent key-value store: one SQLite database file.
//
// Layout: one table `entries(key TEXT PRIMARY KEY, kind INTEGER, value)`; kind is KeyValueStore::Kind, value
// an INTEGER, a REAL (a float widened to double, so it reads back bit for bit; a NaN, which SQLite cannot
// hold as REAL, is kept as its four bytes in a BLOB) or TEXT. WAL journal with synchronous=NORMAL: every
// write is its own transaction and survives a crash or kill of the game once it has returned; only a power
// loss or OS crash can lose the writes since the last Checkpoint(). The writes between BeginBatch() and
// EndBatch() (a game's end) are one transaction instead: all of them land or none. Where SQLite cannot keep a
// write-ahead log (no shared memory on the file system, an in-memory database) the store says so once and
// uses its rollback journal with synchronous=FULL, so that a write that has returned is synced. Keys and
// values only ever reach SQL as bound parameters of statements prepared once.
//
// Cache and coherence. Reads come from a write-through cache: a write goes to SQLite first and then to the
// cache, a read that misses goes to SQLite and remembers what it found (an absent key too). Another
// connection (a second copy of the game) may write the same file, so reads ask SQLite for the file's data
// version, which changes only when some other connection has committed, and drop the whole cache when it
// did. Without a frame clock every read asks; with one (SetFrameClock: the scene's frame count) the first
// read of each frame asks and the frame's other reads trust its answer, so another copy's write is seen one
// frame late at most. A store's own writes are read back at once either way, and a batch asks afresh once it
// holds the write lock, so that what it reads and writes back (a counter) is the file's latest.
//
// A write of the value that the cache knows the file holds would change nothing: it is not sent. The cache is
// trusted for it as for a read (checked once a frame with a clock, at that moment without one), so a value
// another copy overwrote earlier in the same frame may be skipped: the two copies' writes then land as if
// this one's had come first. Every other write reaches SQLite before it returns.
//
// Two copies of the game. A file another connection holds locked is waited on (a busy timeout), and an open
// that still finds it busy is tried again with a growing pause, for up to kOpenWait. A write that finds it
// busy waits in memory, where reads see it, and is tried again with a growing pause (by the next write or in
// an idle frame) until it lands: the store never turns a busy file into a run on memory.
//
// The log. It is never checkpointed inside a write (automatic checkpoints are off, so no write waits for a
// sync). The app checkpoints on background and quit (Checkpoint) and offers every frame (CheckpointWhenIdle),
// saying whether a game runs; with a frame clock, a frame that wrote leaves it to the next. Once the log
// holds kIdleCheckpointPages pages, a frame outside a game has a thread of the store's own, on a connection
// of its own, copy it back (the frame does not wait for the sync). A frame outside a game after that starts
// the log over with a write that changes nothing (the file's user version written again): the first commit
// into a log that starts over syncs its header, and so that sync stays out of the game's writes. A log that
// has not started over by kRestartLogPages (writes kept coming while the thread copied) is copied back and
// truncated in that frame, waiting briefly for readers; during a game only past kForcedCheckpointPages. A
// large log found at open is truncated the same way, and journal_size_limit trims a log that has started
// over. So the
// `-wal` stays under kLogBound however long a session runs and however the last one ended. A checkpoint that
// finds the file busy is tried again later without a word.
//
// Backup and salvage. Each idle checkpoint and each Checkpoint() that something was written before leaves a
// copy of the whole database beside it, "<path>-backup" (written to a temporary name of the process's own,
// synced and renamed over the last one): the last known-good store. Failures never stop the game:
// - only a regular file (or none: it is made) is opened; a FIFO, socket, device, folder or a path that
//   cannot be looked up is left alone and the game runs on memory, saying so in one line;
// - a database of another program (tables of its own and no `entries`) is left as it is: the game runs on
//   memory and says why;
// - a file that is not a database, fails the integrity check, or cannot take a write of a known key (an
//   `entries` table of another shape, a view, a constraint the store's rows break: a write inside a
//   transaction that is rolled back tries it at open) is moved aside to "<path>.damaged-YYYYMMDD-HHMMSS"
//   (its write-ahead log with it) and a fresh file takes its place, holding what its sources hold;
// - a file that was there before but comes up empty (a write-ahead log of another database replayed over
//   it) is moved aside the same way, when any source holds entries; a zero-length file is restored in place
//   (a file that is not there at all starts empty: that is how a player starts afresh);
// - the sources, in this order: the file read without its log, the last known-good copy, the rows still
//   readable in the file. A record (KeyValueStore::StoredKey::record) keeps its highest value among them,
//   any other key the value of the first source that holds it, so no record is ever lowered. The fresh file
//   is written whole under "<path>.restoring" before the old one goes aside, and an open that finds it
//   without the store (a kill in between) puts it in place. One console line says what was moved and how
//   many entries came from where;
// - a store that cannot be written (read-only file or folder, full disk, a value longer than SQLite takes)
//   serves what it could read, keeps later values in memory so the game still sees its own writes, and says
//   so once on the console;
// - an entry whose value is not of its kind (edited by hand) reads as absent, with one console line per key.
#pragma once

#include <chrono>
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
  // names the keys whose rows are worth carrying over from a damaged file, how each is read, and which are
  // records.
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
  // One transaction from here to the matching EndBatch(), which commits it. It takes the write lock at once,
  // so that reads in between see the file's latest.
  void BeginBatch() override;
  void EndBatch() override;

  // Copies the write-ahead log into the database file, syncs both and truncates the log, so the writes so
  // far survive a power loss too. Called when the app goes to the background and when it quits. False when it
  // could not (a file another program holds busy is tried again in an idle frame, without a word).
  bool Checkpoint();

  // About 1 MiB of log at the default page size: a game end writes two pages, so this is many games' worth,
  // and a checkpoint syncs at most once per that many writes.
  static constexpr int kIdleCheckpointPages = 256;
  // About 2 MiB: a log this long has not started over after the idle checkpoints; outside a game it is copied
  // back and truncated at once.
  static constexpr int kRestartLogPages = 512;
  // About 3 MiB: the same during a game, should a session somehow never leave one.
  static constexpr int kForcedCheckpointPages = 768;
  // What the `-wal` file never grows past.
  static constexpr std::int64_t kLogBound = std::int64_t{4} << 20;
  // A log that has started over is trimmed to this size by its next commit.
  static constexpr std::int64_t kLogSizeLimit = std::int64_t{1} << 20;
  // How long an open waits for a file another connection holds busy.
  static constexpr std::chrono::milliseconds kOpenWait{5000};
  // How long a checkpoint on background or quit, and the store's end, wait for writes kept in memory while
  // the file was busy to land.
  static constexpr std::chrono::milliseconds kSettleWait{2000};

  // Pages written to the log since a checkpoint was last asked to copy it (an estimate from the commits seen
  // by this connection).
  int LogPages() const { return logPages_; }
  // True when a call to CheckpointWhenIdle might do something in a frame (with or without a game).
  bool CheckpointDue() const;
  // The frame's upkeep, outside a write: writes waiting on a busy file are tried again when their pause is
  // over; the log is handed to the checkpoint thread, or truncated in the frame, as the class comment says.
  // With a frame clock, a frame that wrote leaves it to the next. True when it started or made a checkpoint.
  bool CheckpointWhenIdle(bool outsideGame);
  // Waits until a checkpoint started by CheckpointWhenIdle has ended (and reports its failure, if any).
  void FinishIdleCheckpoint();

  // Reads trust the data version asked in the frame that `frameCount` names (null: every read asks). The
  // clock must stay valid until it is replaced.
  void SetFrameClock(std::function<std::uint64_t()> frameCount);
  // Writes sent to SQLite since the store opened; a write of what the file already holds is not sent.
  std::uint64_t WritesSent() const { return writesSent_; }

  const std::string& Path() const { return path_; }
  // Where the last known-good copy lives.
  static std::string BackupPath(const std::string& path) { return path + "-backup"; }
  // False while some values live only in memory (the file could not be written, or is busy just now).
  bool AllWritesPersisted() const { return memoryOnly_.empty() && !unwritable_; }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  using Rows = std::map<std::string, Value, std::less<>>;
  enum class Opened { Ok, ReadOnly, Damaged, Unwritable, Busy, Foreign };
  using Clock = std::chrono::steady_clock;

  // Retries with a pause that doubles from 1 ms up to a limit.
  struct BackOff {
    std::optional<Clock::time_point> next;  // none: not waiting
    Clock::duration pause{};
    bool Waiting() const { return next.has_value(); }
    bool Due() const { return !next || Clock::now() >= *next; }
    void Failed(Clock::duration limit);
    void Succeeded() { *this = {}; }
  };

  // Opening.
  Opened OpenAt(const std::string& target, int flags, std::string& error);
  Opened OpenWaiting(std::string& error);  // OpenAt(path_), tried again while the file is busy
  bool OpenForReading(std::string& error);
  void Close();
  Opened ProbeWrites(std::string& error);
  void RunOnMemory(const std::string& why);
  void TrimLeftLog();  // a large log left by the last session is truncated before the first frame

  // Backup and salvage.
  bool CameUpEmpty() const;  // a file that held pages before it was opened has no entry
  // The moved-aside file read without its log, the last good copy, the rows still readable in the open
  // file (when it is damaged): the sources of a repair, first first.
  struct Sources;
  Sources Gather(bool damaged) const;
  Rows Merge(const Sources& sources) const;
  // Moves the open file (damaged, or come up empty) aside and puts a fresh one in its place holding what the
  // sources hold. Says so in one console line.
  void Replace(bool damaged, const std::string& why);
  // A zero-length file is given what its last good copy holds, in place.
  void RestoreInPlace();
  int WriteRows(const Rows& rows, bool inOpenTransaction, std::string& error);
  std::string MoveAside(std::string& error) const;
  void ReportUnwritable(std::string_view why) const;

  // Cache and coherence.
  const Value* Lookup(std::string_view key) const;
  bool Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const;
  void DropCacheIfChanged() const;
  bool FileHolds(std::string_view key, const Value& value) const;  // as far as the cache knows
  const Value* Remember(std::string_view key, std::optional<Value> value) const;

  // Writing.
  bool Writable() const { return upsert_ != nullptr && !unwritable_; }
  void Write(std::string_view key, Value value);
  // One upsert, its SQLite result; `bound`: it reached SQLite (a value too long for it is not bound).
  int Upsert(std::string_view key, const Value& value, bool& bound);
  // One upsert; false on failure, which is reported, or waits for a busy file to let go.
  bool Persist(std::string_view key, const Value& value);
  void KeepInMemory(std::string_view key, Value value);
  bool SavePending();    // writes kept in memory, in one transaction (or the batch's)
  void SettlePending();  // SavePending, tried again while the file is busy, for up to kSettleWait
  void Busy();           // a write found the file busy: pause before the next try
  void EndFailedBatch();

  // The log.
  bool TruncateLog(int waitMs);  // copies the log back and truncates it; false when busy or failing
  void StartLogOver();           // a write that starts a log copied whole over, outside any other write
  void TakeCheckpointResult();
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);

  std::string path_;
  ConsoleLog* console_;
  std::map<std::string, Kind, std::less<>> schema_;
  std::set<std::string, std::less<>> records_;
  bool fresh_ = false;       // the file held no page when it was opened
  bool zeroLength_ = false;  // the file was there, with no byte in it
  std::string backup_;       // the last good copy's path; empty for a database without a file
  // This connection's count of changed rows when the last copy was written or handed to the checkpoint
  // thread; -1 before the first.
  std::int64_t copiedChanges_ = -1;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  mutable std::int64_t seenDataVersion_ = -1;
  std::function<std::uint64_t()> frameClock_;
  mutable std::optional<std::uint64_t> versionFrame_;  // the frame whose data version was asked, if any
  std::optional<std::uint64_t> writeFrame_;            // the frame of the last write sent, if any
  std::uint64_t writesSent_ = 0;
  // What the file holds under each key read or written so far; nullopt where it holds nothing readable.
  mutable std::map<std::string, std::optional<Value>, std::less<>> cache_;

  int batchDepth_ = 0;
  bool inTransaction_ = false;  // the outermost batch holds a transaction open
  bool batchFailed_ = false;    // a write of the batch failed: the rest of it waits in memory
  std::vector<std::pair<std::string, Value>> batchWrites_;  // sent in the open transaction, in order
  BackOff busyWrites_;                                      // writes wait in memory for a busy file to let go
  BackOff busyCheckpoint_;                                  // a checkpoint found the file busy
  bool truncateWanted_ = false;  // a Checkpoint() found the file busy: the next idle frame truncates the log
  bool checkpointOut_ = false;   // handed to the thread, its outcome not yet taken
  bool logCopiedWhole_ = false;  // the thread left the log copied whole: it can start over

  int logPages_ = 0;    // frames of the log no checkpoint was asked to copy
  int logFrames_ = 0;   // frames in the log after the last commit
  int logCopied_ = 0;   // frames handed to the last idle checkpoint
  struct Checkpointer;  // the thread that runs idle checkpoints, started by the first
  std::unique_ptr<Checkpointer> checkpointer_;
  bool unwritable_ = false;                  // known before any write: opened read-only or not at all
  mutable bool reportedUnwritable_ = false;  // the one console line about it has been written
  mutable bool reportedReadError_ = false;
  bool reportedBusy_ = false;
  mutable std::set<std::string, std::less<>> reportedMalformed_;
  std::map<std::string, Value, std::less<>> memoryOnly_;  // writes that have not reached the file
};

}  // namespace vorlune
