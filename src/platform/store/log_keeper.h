// The log's upkeep: keeps the store's write-ahead log bounded without a sync inside a write.
//
// The log is never checkpointed inside a write (automatic checkpoints are off, so no write waits for a sync).
// The app checkpoints on background and quit (Checkpoint) and offers every frame (the frame's upkeep), saying
// whether a game runs; with a frame clock, a frame that wrote leaves it to the next. Once the log holds
// kIdleCheckpointPages pages, a frame outside a game has a thread of the store's own, on a connection of its
// own, copy it back (the frame does not wait for the sync). A frame outside a game after that starts the log
// over with a write that changes nothing (the file's user version written again): the first commit into a log
// that starts over syncs its header, and so that sync stays out of the game's writes. A log that has not
// started over by kRestartLogPages (writes kept coming while the thread copied) is copied back and truncated
// in that frame, waiting briefly for readers; during a game only past kForcedCheckpointPages. A large log
// found at open is truncated the same way (TrimLeft), and journal_size_limit trims a log that has started
// over. So the `-wal` stays under kLogBound however long a session runs and however the last one ended. A
// checkpoint that finds the file busy is tried again later without a word. The thread's checkpoints, and each
// Checkpoint() that something was written before, leave the last known-good copy beside the store
// (backup.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/store/back_off.h"

struct sqlite3;

namespace vorlune {
class ConsoleLog;
}

namespace vorlune::store {

class LogKeeper {
 public:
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

  // The log of the store at `path`, whose last good copy goes to `backup` (empty: none); both are the
  // store's own and must outlive the keeper. Failures are said on `console`.
  LogKeeper(const std::string& path, const std::string& backup, ConsoleLog& console);
  LogKeeper(const LogKeeper&) = delete;
  LogKeeper& operator=(const LogKeeper&) = delete;
  ~LogKeeper();

  // Takes over the log of `db`, a connection in WAL mode: no automatic checkpoint, the size limit, and the
  // commit hook that counts the log's pages. SQLite's result.
  int Attach(sqlite3* db);
  // The connection closed: nothing is counted in its log.
  void Reset() { logPages_ = logFrames_ = logCopied_ = 0; }

  // Pages written to the log since a checkpoint was last asked to copy it (an estimate from the commits seen
  // by this connection).
  int Pages() const { return logPages_; }
  // True when the frame's upkeep might do something with the log.
  bool Due() const;

  // Copies the whole log into the database file, syncs both and truncates the log, then renews the last
  // good copy if anything was written since the last. False when it could not (busy: an idle frame tries
  // again).
  bool Checkpoint(sqlite3* db);
  // A large log left by the last session is truncated before the first frame.
  void TrimLeft(sqlite3* db);
  // The frame's upkeep, first step: takes what the checkpoint thread did, and outside a game starts over a
  // log it left copied whole.
  void TakeResult(sqlite3* db, bool outsideGame);
  // The frame's upkeep, last step: truncates a log that did not start over, or hands a long one to the
  // thread. True when it started or made a checkpoint.
  bool Upkeep(sqlite3* db, bool outsideGame);
  // Waits until a checkpoint the thread runs has ended (and reports its failure, if any).
  void FinishIdle();
  // Ends the thread (its connection closes).
  void Stop();

 private:
  class Checkpointer;

  bool TruncateLog(sqlite3* db,
                   int waitMs);    // copies the log back and truncates it; false when busy or failing
  void StartLogOver(sqlite3* db);  // a write that starts a log copied whole over, outside any other write
  void TakeCheckpointResult();
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);

  const std::string& path_;
  const std::string& backup_;
  ConsoleLog* console_;
  // The connection's count of changed rows when the last copy was written or handed to the thread; -1 before
  // the first.
  std::int64_t copiedChanges_ = -1;
  BackOff busyCheckpoint_;       // a checkpoint found the file busy
  bool truncateWanted_ = false;  // a Checkpoint() found the file busy: the next idle frame truncates the log
  bool checkpointOut_ = false;   // handed to the thread, its outcome not yet taken
  bool logCopiedWhole_ = false;  // the thread left the log copied whole: it can start over
  int logPages_ = 0;             // frames of the log no checkpoint was asked to copy
  int logFrames_ = 0;            // frames in the log after the last commit
  int logCopied_ = 0;            // frames handed to the last idle checkpoint
  std::unique_ptr<Checkpointer> checkpointer_;  // started by the first idle checkpoint
};

}  // namespace vorlune::store
