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
// Two copies of the game. A file another connection holds locked is waited on (a busy timeout), and an open
// that still finds it busy is tried again with a growing pause, for up to kOpenWait. A write that finds it
// busy waits in memory, where reads see it, and is tried again with a growing pause (by the next write or in
// an idle frame) until it lands: the store never turns a busy file into a run on memory.
//
// Failures never stop the game:
// - only a regular file (or none: it is made) is opened; a FIFO, socket, device, folder or a path that
//   cannot be looked up is left alone and the game runs on memory, saying so in one line;
// - a database of another program (tables of its own and no `entries`) is left as it is: the game runs on
//   memory and says why;
// - a file that is damaged, or comes up empty, is moved aside and a fresh one takes its place, holding what
//   its sources hold (salvage.h);
// - a store that cannot be written (read-only file or folder, full disk, a value longer than SQLite takes)
//   serves what it could read, keeps later values in memory so the game still sees its own writes, and says
//   so once on the console;
// - an entry whose value is not of its kind (edited by hand) reads as absent, with one console line per key.
//
// The store's jobs, one each in the files of this folder (only they include SQLite's header):
//   sqlite_store.cpp  reads, writes and batches, and writes that wait for a busy file
//   open.cpp          opening: what is at the path, the connection's settings, the probe of a write
//   cache.h           cache and coherence: reads served from memory, dropped when another connection wrote
//   log_keeper.h      the log's upkeep: checkpoints outside writes, the checkpoint thread, the log's bound
//   backup.h          the last known-good copy beside the store
//   salvage.h         repairs: a damaged or emptied file moved aside, its sources merged into a fresh one
//   sql.h, files.h    the small layer over SQLite, and the files at the store's place
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/store/back_off.h"
#include "platform/store/cache.h"
#include "platform/store/log_keeper.h"
#include "platform/store/sql.h"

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

  // The log's bounds (log_keeper.h says what each is for).
  static constexpr int kIdleCheckpointPages = store::LogKeeper::kIdleCheckpointPages;
  static constexpr std::int64_t kLogBound = store::LogKeeper::kLogBound;
  static constexpr std::int64_t kLogSizeLimit = store::LogKeeper::kLogSizeLimit;
  // How long an open waits for a file another connection holds busy.
  static constexpr std::chrono::milliseconds kOpenWait{5000};
  // How long a checkpoint on background or quit, and the store's end, wait for writes kept in memory while
  // the file was busy to land.
  static constexpr std::chrono::milliseconds kSettleWait{2000};

  // Pages written to the log since a checkpoint was last asked to copy it (an estimate from the commits seen
  // by this connection).
  int LogPages() const { return log_.Pages(); }
  // True when a call to CheckpointWhenIdle might do something in a frame (with or without a game).
  bool CheckpointDue() const;
  // The frame's upkeep, outside a write: writes waiting on a busy file are tried again when their pause is
  // over; the log is handed to the checkpoint thread, or truncated in the frame (log_keeper.h). With a frame
  // clock, a frame that wrote leaves it to the next. True when it started or made a checkpoint.
  bool CheckpointWhenIdle(bool outsideGame);
  // Waits until a checkpoint started by CheckpointWhenIdle has ended (and reports its failure, if any).
  void FinishIdleCheckpoint() { log_.FinishIdle(); }

  // Reads trust the data version asked in the frame that `frameCount` names (null: every read asks). The
  // clock must stay valid until it is replaced.
  void SetFrameClock(std::function<std::uint64_t()> frameCount) {
    cache_.SetFrameClock(std::move(frameCount));
  }
  // Writes sent to SQLite since the store opened; a write of what the file already holds is not sent.
  std::uint64_t WritesSent() const { return writesSent_; }

  const std::string& Path() const { return path_; }
  // Where the last known-good copy lives.
  static std::string BackupPath(const std::string& path) { return path + "-backup"; }
  // False while some values live only in memory (the file could not be written, or is busy just now).
  bool AllWritesPersisted() const { return memoryOnly_.empty() && !unwritable_; }

 private:
  using Value = store::Value;
  using Rows = store::Rows;
  enum class Opened { Ok, ReadOnly, Damaged, Unwritable, Busy, Foreign };

  // Opening (open.cpp).
  Opened OpenAt(const std::string& target, int flags, std::string& error);
  Opened OpenWaiting(std::string& error);  // OpenAt(path_), tried again while the file is busy
  bool OpenForReading(std::string& error);
  void Close();
  Opened ProbeWrites(std::string& error);
  void RunOnMemory(const std::string& why);
  void ReportUnwritable(std::string_view why) const;

  // Repairs (salvage.cpp).
  bool CameUpEmpty() const;  // a file that held pages before it was opened has no entry
  // Moves the open file (damaged, or come up empty) aside and puts a fresh one in its place holding what the
  // sources hold. Says so in one console line.
  void Replace(bool damaged, const std::string& why);
  // A zero-length file is given what its last good copy holds, in place.
  void RestoreInPlace();

  // Reading.
  const Value* Lookup(std::string_view key) const;
  bool Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const;

  // Writing.
  bool Writable() const { return upsert_ != nullptr && !unwritable_; }
  void Write(std::string_view key, Value value);
  // One upsert, its SQLite result; `bound`: it reached SQLite (a value too long for it is not bound).
  int Upsert(std::string_view key, const Value& value, bool& bound);
  // One upsert; false on failure, which is reported, or waits for a busy file to let go.
  bool Persist(std::string_view key, const Value& value);
  // Every row in one transaction (the one open already with `inOpenTransaction`), committed. SQLite's result:
  // SQLITE_DONE when it worked; otherwise nothing of it is in the file and `error` says why.
  int WriteRows(const Rows& rows, bool inOpenTransaction, std::string& error);
  void KeepInMemory(std::string_view key, Value value);
  bool PendingDue() const;  // writes wait in memory for a busy file, and their pause is over
  bool SavePending();       // writes kept in memory, in one transaction (or the batch's)
  void SettlePending();     // SavePending, tried again while the file is busy, for up to kSettleWait
  void Busy();              // a write found the file busy: pause before the next try
  void EndFailedBatch();

  std::string path_;
  ConsoleLog* console_;
  store::Kinds schema_;
  store::RecordKeys records_;
  bool fresh_ = false;       // the file held no page when it was opened
  bool zeroLength_ = false;  // the file was there, with no byte in it
  std::string backup_;       // the last good copy's path; empty for a database without a file
  sqlite3* db_ = nullptr;
  // Prepared once on the connection (open.cpp).
  sqlite3_stmt* select_ = nullptr;  // one key's kind and value
  sqlite3_stmt* upsert_ = nullptr;  // one key written, of any kind
  sqlite3_stmt* list_ = nullptr;    // every entry, in key order
  // A transaction that takes the write lock at once, its commit and its rollback.
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  // What the file holds under each key read or written so far, and the frame clock.
  mutable store::Cache cache_;
  std::optional<std::uint64_t> writeFrame_;  // the frame of the last write sent, if any
  std::uint64_t writesSent_ = 0;
  store::LogKeeper log_;

  int batchDepth_ = 0;
  bool inTransaction_ = false;  // the outermost batch holds a transaction open
  bool batchFailed_ = false;    // a write of the batch failed: the rest of it waits in memory
  std::vector<std::pair<std::string, Value>> batchWrites_;  // sent in the open transaction, in order
  store::BackOff busyWrites_;                               // writes wait in memory for a busy file to let go
  bool unwritable_ = false;                  // known before any write: opened read-only or not at all
  mutable bool reportedUnwritable_ = false;  // the one console line about it has been written
  mutable bool reportedReadError_ = false;
  bool reportedBusy_ = false;
  mutable std::set<std::string, std::less<>> reportedMalformed_;  // entries said not to hold their kind
  Rows memoryOnly_;                                               // writes that have not reached the file
};

}  // namespace vorlune
