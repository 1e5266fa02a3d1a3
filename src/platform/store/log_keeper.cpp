#include "platform/store/log_keeper.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/services.h"
#include "platform/store/backup.h"
#include "platform/store/files.h"
#include "platform/store/sql.h"

namespace vorlune::store {

namespace {

// What a checkpoint that truncates the log waits for other connections' readers, in a frame.
constexpr int kTruncateWaitMs = 20;
// The longest pause between tries of a checkpoint that found the file busy.
constexpr auto kBusyCheckpointPauseLimit = std::chrono::seconds(30);
// Passes of an idle checkpoint over the frames written while it copied, so that it leaves the log copied
// whole and it can start over.
constexpr int kIdleCheckpointPasses = 4;

}  // namespace

// ---- The checkpoint thread

// Runs PASSIVE checkpoints on a connection of its own, one each time it is asked, then writes the copy. The
// console is the game thread's: what happened is kept for it to take.
class LogKeeper::Checkpointer {
 public:
  struct Result {
    bool ran = false;       // a checkpoint ended since the last take
    bool busy = false;      // another connection held it up: try again later, without a word
    bool complete = false;  // the last one left every frame of the log copied
    std::string failure;
  };

  Checkpointer(std::string path, std::string backup)
      : thread_([this, p = std::move(path), b = std::move(backup)] { Loop(p, b); }) {}
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Ask() {
    {
      std::lock_guard lock(mutex_);
      wanted_ = true;
    }
    wake_.notify_all();
  }
  Result Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(result_, {});
  }
  void WaitDone() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !wanted_ && !running_; });
  }

 private:
  void Loop(const std::string& path, const std::string& backup) {
    sqlite3* db = nullptr;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return wanted_ || stop_; });
      if (stop_) break;
      wanted_ = false;
      running_ = true;
      lock.unlock();
      Result done = Once(db, path, backup);
      lock.lock();
      running_ = false;
      result_.ran = true;
      result_.busy = result_.busy || done.busy;
      result_.complete = done.complete;
      if (!done.failure.empty()) result_.failure = std::move(done.failure);
      wake_.notify_all();
    }
    lock.unlock();
    if (db != nullptr) sqlite3_close_v2(db);
  }

  static Result Once(sqlite3*& db, const std::string& path, const std::string& backup) {
    Result r;
    int rc = SQLITE_OK;
    if (db == nullptr) {
      rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
      // Until it has read the file a connection does not know that the file keeps a log to copy.
      if (rc == SQLITE_OK) rc = Run(db, "PRAGMA schema_version");
    }
    // Frames written while a pass copies are copied by the next, so that the log is left copied whole.
    for (int pass = 0; rc == SQLITE_OK && pass < kIdleCheckpointPasses; ++pass) {
      int frames = 0, copied = 0;
      rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
      r.complete = rc == SQLITE_OK && copied >= frames;
      if (r.complete) break;
    }
    if (rc == SQLITE_OK && !backup.empty()) {
      if (std::string error = WriteBackup(db, backup, r.busy); !error.empty() && !r.busy)
        r.failure = "copy of " + path + " to " + backup + " failed (" + error + ")";
    }
    if (IsBusy(rc)) {
      r.busy = true;
    } else if (rc != SQLITE_OK) {
      r.failure = "checkpoint of " + path + " failed (" + Message(db, rc) + ")";
    }
    if (rc != SQLITE_OK && db != nullptr) {
      sqlite3_close_v2(db);  // opened afresh next time
      db = nullptr;
    }
    return r;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false, running_ = false, stop_ = false;
  Result result_;
  std::thread thread_;  // last: starts once the rest is set up
};

// ---- The keeper

LogKeeper::LogKeeper(const std::string& path, const std::string& backup, ConsoleLog& console)
    : path_(path), backup_(backup), console_(&console) {}

LogKeeper::~LogKeeper() = default;

int LogKeeper::Attach(sqlite3* db) {
  // A checkpoint syncs the database file: it runs when the app says there is time, never inside a write.
  // The commit hook (which replaces the automatic checkpoint's) only counts the log's pages. A log that has
  // started over is trimmed by its next commit.
  const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit);
  int rc = Run(db, "PRAGMA wal_autocheckpoint=0");
  if (rc == SQLITE_OK) rc = Run(db, limit.c_str());
  if (rc == SQLITE_OK) sqlite3_wal_hook(db, &LogKeeper::OnCommit, this);
  return rc;
}

int LogKeeper::OnCommit(void* self, sqlite3*, const char*, int pages) {
  auto& keeper = *static_cast<LogKeeper*>(self);
  // The log's frames are counted from its start; fewer than were already handed to the checkpoint thread
  // means the log has started over.
  if (pages < keeper.logCopied_) keeper.logCopied_ = 0;
  keeper.logFrames_ = pages;
  keeper.logPages_ = pages - keeper.logCopied_;
  return SQLITE_OK;
}

bool LogKeeper::Due() const {
  if (checkpointOut_ || logCopiedWhole_) return true;  // the thread's outcome is to be taken
  if (!busyCheckpoint_.Due()) return false;
  return truncateWanted_ || logPages_ >= kIdleCheckpointPages || logFrames_ >= kRestartLogPages;
}

bool LogKeeper::Checkpoint(sqlite3* db) {
  FinishIdle();
  // TRUNCATE copies every frame of the log into the database and empties it; under synchronous=NORMAL SQLite
  // syncs the log before and the database file after the copy.
  const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (IsBusy(rc)) {
      // Another copy of the game reads or writes just now: an idle frame tries again.
      truncateWanted_ = true;
      busyCheckpoint_.Failed(kBusyCheckpointPauseLimit);
    } else {
      console_->Error("store: checkpoint of " + path_ + " failed (" + Message(db, rc) + ")");
    }
    return false;
  }
  Reset();
  truncateWanted_ = false;
  busyCheckpoint_.Succeeded();
  // Nothing written since the last copy (a quit right after going to the background): it stands.
  const std::int64_t changes = sqlite3_total_changes64(db);
  if (!backup_.empty() && changes != copiedChanges_) {
    bool busy = false;
    if (std::string why = WriteBackup(db, backup_, busy); !why.empty()) {
      if (!busy) console_->Error("store: copy of " + path_ + " to " + backup_ + " failed (" + why + ")");
    } else {
      copiedChanges_ = changes;
    }
  }
  return true;
}

void LogKeeper::TrimLeft(sqlite3* db) {
  std::string pageSize;
  Run(db, "PRAGMA page_size", &pageSize);
  const std::int64_t frameBytes = ParseWhole<std::int64_t>(pageSize).value_or(4096) + 24;
  const std::int64_t frames = std::max<std::int64_t>(FileSize(path_ + "-wal"), 0) / frameBytes;
  if (frames < kIdleCheckpointPages) return;
  // Counted as written since the last checkpoint, should the file be too busy to truncate the log now.
  logFrames_ = logPages_ = static_cast<int>(std::min<std::int64_t>(frames, std::numeric_limits<int>::max()));
  TruncateLog(db, kTruncateWaitMs);
}

bool LogKeeper::TruncateLog(sqlite3* db, int waitMs) {
  FinishIdle();  // its connection would hold the truncation up
  sqlite3_busy_timeout(db, waitMs);
  const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (rc == SQLITE_OK) {
    Reset();
    truncateWanted_ = false;
    busyCheckpoint_.Succeeded();
    StartLogOver(db);
    return true;
  }
  // Another connection reads an older snapshot, or checkpoints itself: later, without a word.
  busyCheckpoint_.Failed(kBusyCheckpointPauseLimit);
  if (!IsBusy(rc)) console_->Error("store: checkpoint of " + path_ + " failed (" + Message(db, rc) + ")");
  return false;
}

void LogKeeper::TakeResult(sqlite3* db, bool outsideGame) {
  TakeCheckpointResult();
  // The thread has copied the whole log, and nothing was written since: it starts over here.
  if (logCopiedWhole_ && outsideGame) {
    logCopiedWhole_ = false;
    if (logFrames_ == logCopied_) StartLogOver(db);
  }
}

bool LogKeeper::Upkeep(sqlite3* db, bool outsideGame) {
  if (!busyCheckpoint_.Due()) return false;
  // The log has not started over (writes kept coming while the thread copied it), or a checkpoint on
  // background found the file busy: copy it back and truncate it here, no write being under way.
  if ((truncateWanted_ && outsideGame) ||
      logFrames_ >= (outsideGame ? kRestartLogPages : kForcedCheckpointPages)) {
    return TruncateLog(db, kTruncateWaitMs);
  }
  if (!outsideGame || logPages_ < kIdleCheckpointPages) return false;
  // PASSIVE never waits on another connection's reader or writer. Writes go on while it runs and add to
  // the same log, which counts them from its start until a write after the checkpoint starts it over: only
  // frames after these make the next one due.
  logCopied_ = logFrames_;
  logPages_ = 0;
  // One still running takes this request along with it.
  if (checkpointer_ == nullptr) checkpointer_ = std::make_unique<Checkpointer>(path_, backup_);
  copiedChanges_ = sqlite3_total_changes64(db);  // the thread copies at least this much
  checkpointer_->Ask();
  checkpointOut_ = true;
  logCopiedWhole_ = false;
  return true;
}

void LogKeeper::StartLogOver(sqlite3* db) {
  // The first commit into a log that starts over syncs the log's header: made now, in a frame that writes
  // nothing else, it does not fall into the next write (a game's end). Rewriting the file's user version
  // changes nothing stored. It waits for no one.
  std::string version;
  if (Run(db, "PRAGMA user_version", &version) != SQLITE_OK) return;
  const auto v = ParseWhole<std::int32_t>(version);
  if (!v) return;
  sqlite3_busy_timeout(db, 0);
  Run(db, ("PRAGMA user_version=" + std::to_string(*v)).c_str());
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

void LogKeeper::TakeCheckpointResult() {
  if (checkpointer_ == nullptr) return;
  const Checkpointer::Result r = checkpointer_->Take();
  if (!r.failure.empty()) console_->Error("store: " + r.failure);
  if (!r.failure.empty() || r.busy) copiedChanges_ = -1;  // the copy may not have been written
  if (r.busy) {
    // Its frames are due again once the pause is over.
    logCopied_ = 0;
    logPages_ = logFrames_;
    busyCheckpoint_.Failed(kBusyCheckpointPauseLimit);
  } else if (r.ran && r.failure.empty()) {
    busyCheckpoint_.Succeeded();
    logCopiedWhole_ = r.complete;
  }
  if (r.ran) checkpointOut_ = false;
}

void LogKeeper::FinishIdle() {
  if (checkpointer_ == nullptr) return;
  checkpointer_->WaitDone();
  TakeCheckpointResult();
}

void LogKeeper::Stop() {
  checkpointer_.reset();
}

}  // namespace vorlune::store
