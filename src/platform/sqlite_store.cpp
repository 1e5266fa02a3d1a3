#include "platform/sqlite_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/headless.h"

namespace vorlune {

namespace {

using Value = std::variant<std::int32_t, float, std::string>;
using Rows = std::map<std::string, Value, std::less<>>;
using Kinds = std::map<std::string, KeyValueStore::Kind, std::less<>>;
using RecordKeys = std::set<std::string, std::less<>>;

// What a connection waits for a lock another one holds before a statement gives up with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 100;
// What a checkpoint that truncates the log waits for other connections' readers, in a frame.
constexpr int kTruncateWaitMs = 20;
// The longest pause between tries of writes that wait for a busy file, and of a checkpoint that found it
// busy.
constexpr auto kBusyWritePauseLimit = std::chrono::milliseconds(500);
constexpr auto kBusyCheckpointPauseLimit = std::chrono::seconds(30);
// Passes of an idle checkpoint over the frames written while it copied, so that it leaves the log copied
// whole and it can start over.
constexpr int kIdleCheckpointPasses = 4;

bool IsBusy(int rc) {
  return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

std::string Message(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Runs one statement to its end; the first row's first column, if any, goes to `firstColumn`.
int Run(sqlite3* db, const char* sql, std::string* firstColumn = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && firstColumn != nullptr) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      *firstColumn = text != nullptr ? text : "";
    }
    first = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Steps a prepared statement that returns no row (BEGIN, COMMIT, ROLLBACK) and makes it ready again.
int Step(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc;
}

// A path as a file: URI (for opening read-only with URI parameters).
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '?' || c == '#' || c == '%' || c < 0x20 || c >= 0x7f) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

std::string Timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

std::string FormatValue(const Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&v)) return FormatFloat(*f);
  return std::get<std::string>(v);
}

// Binds text without copying it: `text` must outlive the statement's step.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // An empty view may have no data pointer, which SQLite would bind as NULL rather than as "".
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

// A float as REAL, which reads back bit for bit once narrowed again, except a NaN, which SQLite cannot hold
// as REAL: that keeps its four bytes in a BLOB.
int BindValue(sqlite3_stmt* stmt, int index, const Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return sqlite3_bind_int(stmt, index, *i);
  if (const auto* f = std::get_if<float>(&v)) {
    return std::isnan(*f) ? sqlite3_bind_blob(stmt, index, f, sizeof *f, SQLITE_TRANSIENT)
                          : sqlite3_bind_double(stmt, index, static_cast<double>(*f));
  }
  return BindText(stmt, index, std::get<std::string>(v));
}

KeyValueStore::Kind KindOf(const Value& v) {
  return static_cast<KeyValueStore::Kind>(v.index());
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A write that fails so says the table will not take the store's rows (a constraint, a column of another
// type, a view, a trigger), not that the disk, the folder or another connection refuses it.
bool RefusedByTable(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_RANGE:
      return true;
    default:
      return false;
  }
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return v;
}

// Column `col` of `row` as the store writes a value of `kind`: an INTEGER within int32, a REAL (or a float's
// four bytes), a TEXT. Nothing when it is not, or the kind is none.
std::optional<Value> DecodeStored(int kind, sqlite3_stmt* row, int col) {
  const int type = sqlite3_column_type(row, col);
  switch (static_cast<KeyValueStore::Kind>(kind)) {
    case KeyValueStore::Kind::Int:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, col);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
          return static_cast<std::int32_t>(v);
      }
      break;
    case KeyValueStore::Kind::Float:
      if (type == SQLITE_FLOAT) return static_cast<float>(sqlite3_column_double(row, col));
      if (type == SQLITE_BLOB && sqlite3_column_bytes(row, col) == sizeof(float)) {
        float f;
        std::memcpy(&f, sqlite3_column_blob(row, col), sizeof f);
        return f;
      }
      break;
    case KeyValueStore::Kind::Text:
      if (type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
      }
      break;
  }
  return std::nullopt;
}

// Column `col` of `row` read as a value of `kind`, however another program stored it: a number for a number
// (also as its text, and a whole REAL for an integer), text for text.
std::optional<Value> ReadAs(KeyValueStore::Kind kind, sqlite3_stmt* row, int col) {
  using Kind = KeyValueStore::Kind;
  const int type = sqlite3_column_type(row, col);
  const auto text = [&] {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
    return std::string_view(t != nullptr ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
  };
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  switch (kind) {
    case Kind::Int:
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(row, col);
        if (v >= kMin && v <= kMax && v == std::trunc(v)) return static_cast<std::int32_t>(v);
      } else if (type == SQLITE_TEXT) {
        if (auto v = ParseWhole<std::int32_t>(text())) return *v;
      }
      break;
    case Kind::Float:
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        return static_cast<float>(sqlite3_column_double(row, col));
      } else if (type == SQLITE_BLOB && sqlite3_column_bytes(row, col) == sizeof(float)) {
        float f;
        std::memcpy(&f, sqlite3_column_blob(row, col), sizeof f);
        return f;
      } else if (type == SQLITE_TEXT) {
        if (auto v = ParseWhole<float>(text())) return *v;
      }
      break;
    case Kind::Text:
      if (type == SQLITE_TEXT) return std::string(text());
      break;
  }
  return std::nullopt;
}

// ---- Files

// The size of the file at `path`; -1 when there is none.
std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Why the store may not open `path` (nor its log and index beside it): what is there is no regular file
// (opening a FIFO waits for a writer for ever, a device is no place for a store), or cannot be looked up.
// Empty when each is a regular file or absent.
std::string NotARegularFile(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + suffix;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return (*suffix ? file + " beside it" : std::string("it")) + " cannot be looked up (" +
             std::strerror(errno) + ")";
    }
    if (S_ISREG(st.st_mode)) continue;
    const char* what = S_ISFIFO(st.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISDIR(st.st_mode)                        ? "a folder"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file";
    return (*suffix ? file + " beside it is " : std::string("it is ")) + what + ", not a regular file";
  }
  return {};
}

bool SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

void SyncFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  SyncFile(folder.empty() ? std::string(".") : folder.string());
}

// A database file with its log, index and journal.
void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix, ec);
}

// Where a repair writes the fresh store before it takes the old one's place.
std::string RestoringPath(const std::string& path) {
  return path + ".restoring";
}

// A repair that a kill interrupted: its fresh store was written whole before the old file went aside, so a
// fresh store without the old file takes its place (the log beside it was the old file's, and is in the fresh
// one already); one beside the old file is dropped, and the repair runs again. True when it put one in place.
bool FinishInterruptedRepair(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string restoring = RestoringPath(path);
  std::error_code ec;
  if (!fs::exists(restoring, ec)) return false;
  if (fs::exists(path, ec) || !NotARegularFile(restoring).empty()) {
    RemoveDatabase(restoring);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    fs::remove(path + suffix, ec);
  fs::rename(restoring, path, ec);
  SyncFolderOf(path);
  return !ec;
}

// The temporary name of a copy: the process's and the thread's own, so that two copies of the game never
// write (or remove) each other's.
std::string CopyTempPath(const std::string& backup) {
  return backup + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(gettid());
}

// Temporary copies left by processes a kill ended halfway (and the one name all copies had before).
void RemoveStaleCopies(const std::string& backup) {
  namespace fs = std::filesystem;
  const fs::path full(backup);
  const std::string stem = full.filename().string() + ".tmp";
  std::error_code ec;
  const fs::path folder = full.parent_path().empty() ? fs::path(".") : full.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(stem)) continue;
    const std::string_view rest = std::string_view(name).substr(stem.size());
    bool stale = rest.empty() || rest == "-journal";
    if (rest.starts_with('-')) {
      const std::size_t dash = rest.find('-', 1);
      const auto pid = ParseWhole<int>(rest.substr(1, dash == std::string_view::npos ? dash : dash - 1));
      stale = pid && *pid > 0 && kill(*pid, 0) != 0 && errno == ESRCH;
    }
    std::error_code removeError;
    if (stale) fs::remove(it->path(), removeError);
  }
}

// Copies the database that `db` holds into `backup`: written under a temporary name, synced, and renamed
// over the last copy (the folder synced after), so that a crash at any moment leaves one whole copy. The
// empty result means it worked; `busy` says another connection held it up.
std::string WriteBackup(sqlite3* db, const std::string& backup, bool& busy) {
  namespace fs = std::filesystem;
  const std::string temp = CopyTempPath(backup);
  std::error_code ec;
  fs::remove(temp, ec);  // left by an earlier process of this number: VACUUM INTO writes only a new file
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    fs::remove(temp, ec);
    busy = IsBusy(rc);
    return Message(db, rc);
  }
  if (!SyncFile(temp)) {
    fs::remove(temp, ec);
    return "cannot sync " + temp;
  }
  fs::rename(temp, backup, ec);
  if (ec) {
    fs::remove(temp, ec);
    return ec.message();
  }
  SyncFolderOf(backup);
  return {};
}

// ---- Backup and salvage: reading what a file holds

// A record's value `a` beats `b`.
bool Higher(const Value& a, const Value& b) {
  const auto* x = std::get_if<std::int32_t>(&a);
  const auto* y = std::get_if<std::int32_t>(&b);
  if (x != nullptr && y != nullptr) return *x > *y;
  const auto* f = std::get_if<float>(&a);
  const auto* g = std::get_if<float>(&b);
  return f != nullptr && g != nullptr && *f > *g;
}

// The `entries` rows of the database `db`: each row whose key is one of `kinds` and whose value reads as that
// kind, and with `ownRows` every other row whose value is of the kind its `kind` column names (a copy of the
// store's own).
// Rows are read in table order, without an index, up to the first that cannot be read. A key with several
// rows keeps a record's highest value and any other key's last, as the last write would have left it.
Rows ReadRows(sqlite3* db, const Kinds& kinds, const RecordKeys& records, bool ownRows) {
  Rows rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM entries", -1, &stmt, nullptr) == SQLITE_OK) {
    int keyColumn = -1, kindColumn = -1, valueColumn = -1;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      if (sqlite3_stricmp(name, "key") == 0) keyColumn = i;
      if (sqlite3_stricmp(name, "kind") == 0) kindColumn = i;
      if (sqlite3_stricmp(name, "value") == 0) valueColumn = i;
    }
    while (keyColumn >= 0 && valueColumn >= 0 && sqlite3_step(stmt) == SQLITE_ROW) {
      if (sqlite3_column_type(stmt, keyColumn) != SQLITE_TEXT) continue;
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, keyColumn));
      const std::string_view key(k, static_cast<std::size_t>(sqlite3_column_bytes(stmt, keyColumn)));
      std::optional<Value> value;
      if (const auto kind = kinds.find(key); kind != kinds.end()) {
        value = ReadAs(kind->second, stmt, valueColumn);
      } else if (ownRows && kindColumn >= 0) {
        value = DecodeStored(sqlite3_column_int(stmt, kindColumn), stmt, valueColumn);
      }
      if (!value) continue;
      const auto it = rows.find(key);
      if (it == rows.end()) {
        rows.emplace(std::string(key), std::move(*value));
      } else if (records.find(key) == records.end() || Higher(*value, it->second)) {
        it->second = std::move(*value);
      }
    }
  }
  sqlite3_finalize(stmt);
  return rows;
}

// The same, of the file at `path` read as it stands: its log, if any, is not read, and nothing is changed.
Rows ReadFileRows(const std::string& path, const Kinds& kinds, const RecordKeys& records, bool ownRows) {
  if (FileSize(path) <= 0 || !NotARegularFile(path).empty()) return {};
  sqlite3* db = nullptr;
  Rows rows;
  if (sqlite3_open_v2((FileUri(path) + "?mode=ro&immutable=1").c_str(), &db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    rows = ReadRows(db, kinds, records, ownRows);
  }
  sqlite3_close_v2(db);
  return rows;
}

}  // namespace

// What a repair brings together, in its order of precedence.
struct SqliteStore::Sources {
  Rows alone;     // the file read without the log beside it (which may be another database's)
  Rows copy;      // the last known-good copy
  Rows salvaged;  // the file's rows still readable as it opened (damaged), log and all
};

void SqliteStore::BackOff::Failed(Clock::duration limit) {
  pause =
      pause == Clock::duration{} ? Clock::duration(std::chrono::milliseconds(1)) : std::min(pause * 2, limit);
  next = Clock::now() + pause;
}

// ---- The checkpoint thread

// Runs PASSIVE checkpoints on a connection of its own, one each time it is asked, then writes the copy. The
// console is the game thread's: what happened is kept for it to take.
struct SqliteStore::Checkpointer {
  struct Result {
    bool ran = false;       // a checkpoint ended since the last take
    bool busy = false;      // another connection held it up: try again later, without a word
    bool complete = false;  // the last one left every frame of the log copied
    std::string failure;
  };

  Checkpointer(std::string path, std::string backup)
      : thread([this, p = std::move(path), b = std::move(backup)] { Loop(p, b); }) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    thread.join();
  }
  void Ask() {
    {
      std::lock_guard lock(mutex);
      wanted = true;
    }
    wake.notify_all();
  }
  Result Take() {
    std::lock_guard lock(mutex);
    return std::exchange(result, {});
  }
  void WaitDone() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return !wanted && !running; });
  }
  void Loop(const std::string& path, const std::string& backup) {
    sqlite3* db = nullptr;
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return wanted || stop; });
      if (stop) break;
      wanted = false;
      running = true;
      lock.unlock();
      Result done = Once(db, path, backup);
      lock.lock();
      running = false;
      result.ran = true;
      result.busy = result.busy || done.busy;
      result.complete = done.complete;
      if (!done.failure.empty()) result.failure = std::move(done.failure);
      wake.notify_all();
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

  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false, running = false, stop = false;
  Result result;
  std::thread thread;  // last: starts once the rest is set up
};

// ---- Opening

SqliteStore::SqliteStore(std::string path, ConsoleLog& console, const Schema& schema)
    : path_(std::move(path)), console_(&console) {
  for (const StoredKey& k : schema) {
    schema_.emplace(k.key, k.kind);
    if (k.record) records_.insert(k.key);
  }
  if (const std::string why = NotARegularFile(path_); !why.empty()) {
    RunOnMemory(path_ + ": " + why + "; it is left as it is");
    return;
  }
  if (FinishInterruptedRepair(path_)) {
    console_->Error("store: a repair of " + path_ + " was cut short; its fresh store " +
                    RestoringPath(path_) + " takes its place");
  }
  zeroLength_ = FileSize(path_) == 0;
  std::string error;
  const Opened opened = OpenWaiting(error);
  // A database in memory (or in a temporary file) has no last good copy.
  if (const char* file = db_ != nullptr ? sqlite3_db_filename(db_, "main") : nullptr; file && *file) {
    backup_ = BackupPath(path_);
    RemoveStaleCopies(backup_);
  }
  switch (opened) {
    case Opened::Ok:
      if (zeroLength_) {
        RestoreInPlace();
      } else if (CameUpEmpty()) {
        Replace(false, error);
      }
      TrimLeftLog();
      return;
    case Opened::ReadOnly:
      unwritable_ = true;
      ReportUnwritable(error);
      return;
    case Opened::Busy:
    case Opened::Unwritable: {
      Close();
      unwritable_ = true;
      std::string readError;
      if (!OpenForReading(readError)) Close();
      ReportUnwritable(opened == Opened::Busy
                           ? "another connection kept it locked for " +
                                 std::to_string(kOpenWait.count() / 1000) + " s (" + error + ")"
                           : error);
      return;
    }
    case Opened::Foreign:
      Close();
      RunOnMemory(path_ + " " + error + "; it is left as it is");
      return;
    case Opened::Damaged:
      Replace(true, error);
      return;
  }
}

void SqliteStore::RunOnMemory(const std::string& why) {
  unwritable_ = true;
  reportedUnwritable_ = true;
  console_->Error("store: " + why + ", and changes are kept in memory for this run only");
}

SqliteStore::Opened SqliteStore::OpenWaiting(std::string& error) {
  const auto deadline = Clock::now() + kOpenWait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    const Opened opened = OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    // Another copy of the game making the file, switching it to its log or checking it just now.
    if (opened != Opened::Busy || Clock::now() + pause > deadline) return opened;
    Close();
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

SqliteStore::~SqliteStore() {
  SettlePending();
  checkpointer_.reset();  // its connection closes before the last one, which checkpoints as it closes
  Close();
}

void SqliteStore::SettlePending() {
  // The game is going away (or to the background): writes waiting for a busy file have a while to land.
  const auto deadline = Clock::now() + kSettleWait;
  while (busyWrites_.Waiting() && !memoryOnly_.empty() && Writable() && batchDepth_ == 0 && !SavePending() &&
         busyWrites_.Waiting() && Clock::now() < deadline) {
    std::this_thread::sleep_until(std::min(*busyWrites_.next, deadline));
  }
}

void SqliteStore::Close() {
  for (sqlite3_stmt** stmt : {&select_, &upsert_, &list_, &dataVersion_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  cache_.clear();
  seenDataVersion_ = -1;
  versionFrame_.reset();
  logPages_ = logFrames_ = logCopied_ = 0;
  inTransaction_ = false;
  batchWrites_.clear();
}

SqliteStore::Opened SqliteStore::OpenAt(const std::string& target, int flags, std::string& error) {
  const auto classify = [&](int rc) {
    error = Message(db_, rc);
    switch (rc & 0xFF) {
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
      case SQLITE_ERROR:  // a database, but not one whose entries table we can use
        return Opened::Damaged;
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return Opened::Busy;
      default:  // read-only, cannot open, I/O error, full: leave the file alone
        return Opened::Unwritable;
    }
  };

  int rc = sqlite3_open_v2(target.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A file that cannot be opened at all is not known to be damaged.
    error = Message(db_, rc);
    return Opened::Unwritable;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;

  // The first statement reads the header: a file that is not a database fails here.
  std::string pages;
  if ((rc = Run(db_, "PRAGMA page_count", &pages)) != SQLITE_OK) return classify(rc);
  // A file without a page holds nothing that a power loss could take: it is made (the switch to the log and
  // the table) without waiting for the disk, which would hold up a first start by several syncs. A file cut
  // short by a power loss here is not a database and is started afresh on the next open.
  const bool fresh = pages == "0" && !readOnly;
  fresh_ = fresh;
  if (!fresh) {
    // Before anything could change it: a database of another program is left as it is, and a damaged one
    // goes aside as it is. The check reads every page, index and row (the file is a few pages).
    // One statement, so that one snapshot answers: another copy of the game may be making the table.
    std::string tables;
    if ((rc =
             Run(db_,
                 "SELECT CASE WHEN EXISTS(SELECT 1 FROM sqlite_schema WHERE name = 'entries') THEN NULL ELSE "
                 "(SELECT group_concat(name, ', ') FROM (SELECT name FROM sqlite_schema WHERE type IN "
                 "('table', 'view') AND name NOT LIKE 'sqlite%' ORDER BY name LIMIT 4)) END",
                 &tables)) != SQLITE_OK) {
      return classify(rc);
    }
    if (!tables.empty()) {
      error = "is a database of another program (it holds " + tables + " and no entries)";
      return Opened::Foreign;
    }
    std::string check;
    if ((rc = Run(db_, "PRAGMA integrity_check(1)", &check)) != SQLITE_OK) return classify(rc);
    if (check != "ok") {
      error = "integrity check: " + check;
      return Opened::Damaged;
    }
  }
  // SQLite answers with the journal mode it is in, which is not a write-ahead log where it cannot keep one
  // (a file system without shared memory, an in-memory database). There a write that has returned is only
  // safe from a power loss when every commit is synced, so it is.
  if (fresh && (rc = Run(db_, "PRAGMA synchronous=OFF")) != SQLITE_OK) return classify(rc);
  std::string mode;
  if ((rc = Run(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return classify(rc);
  const bool wal = mode == "wal";
  const char* const synchronous = wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
  if (!fresh && (rc = Run(db_, synchronous)) != SQLITE_OK) return classify(rc);
  if (wal) {
    // A checkpoint syncs the database file: it runs when the app says there is time, never inside a write.
    // The commit hook (which replaces the automatic checkpoint's) only counts the log's pages. A log that
    // has started over is trimmed by its next commit.
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit);
    if ((rc = Run(db_, "PRAGMA wal_autocheckpoint=0")) != SQLITE_OK) return classify(rc);
    if ((rc = Run(db_, limit.c_str())) != SQLITE_OK) return classify(rc);
    sqlite3_wal_hook(db_, &SqliteStore::OnCommit, this);
  }
  if ((rc = Run(db_, "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, kind INTEGER, value)")) !=
      SQLITE_OK) {
    return classify(rc);
  }
  if (fresh && (rc = Run(db_, synchronous)) != SQLITE_OK) return classify(rc);
  const struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&select_, "SELECT kind, value FROM entries WHERE key = ?1"},
      {&upsert_,
       "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&list_, "SELECT key, kind, value FROM entries ORDER BY key"},
      {&dataVersion_, "PRAGMA data_version"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return classify(rc);
  }
  // The version the cache starts from: what the store writes before its first read is remembered too.
  DropCacheIfChanged();
  if (readOnly) {
    error = "the file is read-only";
    return Opened::ReadOnly;
  }
  if (const Opened probed = ProbeWrites(error); probed != Opened::Ok) return probed;
  if (!wal) {
    console_->Error("store: " + path_ + " cannot keep a write-ahead log (the journal mode is \"" + mode +
                    "\"); every write is synced to disk in full instead");
  }
  return Opened::Ok;
}

// Tries a write of each kind inside a transaction that is rolled back; Damaged when the table refuses it.
SqliteStore::Opened SqliteStore::ProbeWrites(std::string& error) {
  int rc = Run(db_, "BEGIN IMMEDIATE");
  // Another copy of the game has held the lock through the busy timeout: the probe waits no longer.
  if (IsBusy(rc)) return Opened::Ok;
  if (rc != SQLITE_OK) {
    error = Message(db_, rc);
    return RefusedByTable(rc) ? Opened::Damaged : Opened::Unwritable;
  }
  Opened result = Opened::Ok;
  for (const Value& probe : {Value(std::int32_t{0}), Value(0.5f), Value(std::string())}) {
    // A key of the probe's kind, as the game writes it; the empty key without a schema.
    std::string key;
    for (const auto& [k, kind] : schema_) {
      if (kind == KindOf(probe)) {
        key = k;
        break;
      }
    }
    bool bound = false;
    rc = Upsert(key, probe, bound);
    if (rc != SQLITE_DONE) {
      error = "a write of \"" + key + "\" fails: " + Message(bound ? db_ : nullptr, rc);
      result = RefusedByTable(rc) ? Opened::Damaged : Opened::Unwritable;
      break;
    }
  }
  Run(db_, "ROLLBACK");
  return result;
}

bool SqliteStore::OpenForReading(std::string& error) {
  // A WAL database in a folder that cannot be written may not open even read-only (SQLite wants its
  // shared-memory file); immutable mode reads the database file as it stands.
  for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
    Close();
    const Opened opened = OpenAt(FileUri(path_) + query, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
    if (opened == Opened::Ok || opened == Opened::ReadOnly) return true;
  }
  return false;
}

void SqliteStore::TrimLeftLog() {
  if (db_ == nullptr || unwritable_ || backup_.empty()) return;
  std::string pageSize;
  Run(db_, "PRAGMA page_size", &pageSize);
  const std::int64_t frameBytes = ParseWhole<std::int64_t>(pageSize).value_or(4096) + 24;
  const std::int64_t frames = std::max<std::int64_t>(FileSize(path_ + "-wal"), 0) / frameBytes;
  if (frames < kIdleCheckpointPages) return;
  // Counted as written since the last checkpoint, should the file be too busy to truncate the log now.
  logFrames_ = logPages_ = static_cast<int>(std::min<std::int64_t>(frames, std::numeric_limits<int>::max()));
  TruncateLog(kTruncateWaitMs);
}

// ---- Backup and salvage: repairs

bool SqliteStore::CameUpEmpty() const {
  if (fresh_ || backup_.empty()) return false;
  std::string any;
  return Run(db_, "SELECT EXISTS(SELECT 1 FROM entries)", &any) == SQLITE_OK && any == "0";
}

SqliteStore::Sources SqliteStore::Gather(bool damaged) const {
  Sources s;
  // Without a log beside it the file alone is what is salvaged from it.
  if (FileSize(path_ + "-wal") > 0) s.alone = ReadFileRows(path_, schema_, records_, false);
  if (!backup_.empty()) s.copy = ReadFileRows(backup_, schema_, records_, true);
  // The open connection reads the file with its log.
  if (damaged && db_ != nullptr) s.salvaged = ReadRows(db_, schema_, records_, false);
  return s;
}

SqliteStore::Rows SqliteStore::Merge(const Sources& sources) const {
  Rows merged;
  for (const Rows* source : {&sources.alone, &sources.copy, &sources.salvaged}) {
    for (const auto& [key, value] : *source) {
      const auto it = merged.find(key);
      if (it == merged.end()) {
        merged.emplace(key, value);
      } else if (records_.find(key) != records_.end() && Higher(value, it->second)) {
        it->second = value;
      }
    }
  }
  return merged;
}

void SqliteStore::Replace(bool damaged, const std::string& why) {
  const Sources sources = Gather(damaged);
  Rows merged = Merge(sources);
  if (!damaged && merged.empty()) return;  // empty, and so is every copy of it: nothing to restore
  const std::string what =
      damaged ? path_ + " is not a usable store (" + why + ")" : path_ + " came up empty";
  std::string from;
  int froms = 0;
  const auto add = [&](const Rows& rows, const std::string& name) {
    if (rows.empty()) return;
    from += (froms++ == 0 ? "" : ", ") + name + " (" + std::to_string(rows.size()) + ")";
  };
  add(sources.alone, "the file without its log");
  add(sources.copy, "its last good copy " + backup_);
  add(sources.salvaged, "the rows still readable in it");
  const std::string rows = merged.empty() ? std::string("defaults")
                                          : Count(merged.size(), "entry", "entries") + " from " + from +
                                                (froms > 1 ? ", each record at its highest" : "");
  const std::string kept = (sources.copy.empty() ? "carried over " : "restored ") + rows;
  const auto playOnMemory = [&](const std::string& line) {
    Close();
    unwritable_ = true;
    reportedUnwritable_ = true;
    memoryOnly_ = std::move(merged);
    console_->Error("store: " + what + line + "; changes are kept in memory for this run");
  };

  // The file goes aside as it is: closing must not copy its log into it first.
  if (db_ != nullptr) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Close();
  // The fresh store is written whole and synced before the file goes aside, so that a kill at any moment
  // leaves the old file in its place or the fresh one, never neither (FinishInterruptedRepair).
  const std::string restoring = RestoringPath(path_);
  RemoveDatabase(restoring);
  if (!merged.empty()) {
    std::string error;
    bool built = OpenAt(restoring, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error) == Opened::Ok;
    if (built && WriteRows(merged, false, error) != SQLITE_DONE) built = false;
    if (built) {
      const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      if (rc != SQLITE_OK) error = Message(db_, rc);
      built = rc == SQLITE_OK;
    }
    Close();
    if (built && !SyncFile(restoring)) {
      built = false;
      error = "cannot sync " + restoring;
    }
    if (!built) {
      RemoveDatabase(restoring);
      playOnMemory("; a fresh store cannot be written beside it (" + error +
                   "), so it is left as it is, playing on " + rows);
      return;
    }
  }
  std::string moveError;
  const std::string aside = MoveAside(moveError);
  std::error_code ec;
  if (aside.empty()) {
    RemoveDatabase(restoring);
    playOnMemory(" and could not be moved aside (" + moveError + "); playing on " + rows);
    return;
  }
  if (!merged.empty()) std::filesystem::rename(restoring, path_, ec);
  SyncFolderOf(path_);
  std::string reopenError = ec ? ec.message() : std::string();
  if (ec || OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, reopenError) != Opened::Ok) {
    playOnMemory("; moved it to " + aside + " but cannot open a fresh store there (" + reopenError +
                 "); playing on " + rows);
    return;
  }
  console_->Error("store: " + what + "; moved it to " + aside + " and " +
                  (merged.empty() ? std::string("started an empty store") : kept));
}

void SqliteStore::RestoreInPlace() {
  Rows copy = Gather(false).copy;
  if (copy.empty()) return;
  const std::string restored = "store: " + path_ + " was empty (0 bytes); restored " +
                               Count(copy.size(), "entry", "entries") + " from its last good copy " + backup_;
  if (Step(begin_) != SQLITE_DONE) {
    // Held busy: the copy's entries wait in memory and are written once it lets go.
    console_->Error(restored);
    memoryOnly_ = std::move(copy);
    Busy();
    return;
  }
  // Another copy of the game opening the same empty file may have restored it first: then it stands.
  std::string any;
  if (Run(db_, "SELECT EXISTS(SELECT 1 FROM entries)", &any) != SQLITE_OK || any != "0") {
    Step(rollback_);
    return;
  }
  if (std::string error; WriteRows(copy, true, error) != SQLITE_DONE) {
    ReportUnwritable(error);
    memoryOnly_ = std::move(copy);
    return;
  }
  console_->Error(restored);
}

// Upserts every row in one transaction (the one open already with `inOpenTransaction`) and commits it. The
// result is SQLite's: SQLITE_DONE when it worked; otherwise nothing of it is in the file and `error` says
// why.
int SqliteStore::WriteRows(const Rows& rows, bool inOpenTransaction, std::string& error) {
  int rc = inOpenTransaction ? SQLITE_DONE : Step(begin_);
  bool bound = true;
  for (auto it = rows.begin(); rc == SQLITE_DONE && it != rows.end(); ++it) {
    rc = Upsert(it->first, it->second, bound);
    if (bound) ++writesSent_;
  }
  if (rc == SQLITE_DONE) rc = Step(commit_);
  if (rc != SQLITE_DONE) {
    error = Message(bound ? db_ : nullptr, rc);
    if (sqlite3_get_autocommit(db_) == 0) Step(rollback_);
    cache_.clear();
    return rc;
  }
  for (const auto& [key, value] : rows)
    Remember(key, value);
  return rc;
}

std::string SqliteStore::MoveAside(std::string& error) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string stem = path_ + ".damaged-" + Timestamp();
  std::string aside = stem;
  for (int n = 2; fs::exists(aside, ec); ++n)
    aside = stem + "-" + std::to_string(n);
  fs::rename(path_, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  // The write-ahead log belongs to the damaged file: keep it beside it (an empty one holds nothing). The
  // shared-memory index is rebuilt.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (!fs::exists(path_ + suffix, ec)) continue;
    if (fs::file_size(path_ + suffix, ec) == 0 && !ec) {
      fs::remove(path_ + suffix, ec);
    } else {
      fs::rename(path_ + suffix, aside + suffix, ec);
    }
  }
  fs::remove(path_ + "-shm", ec);
  return aside;
}

void SqliteStore::ReportUnwritable(std::string_view why) const {
  if (reportedUnwritable_) return;
  reportedUnwritable_ = true;
  console_->Error("store: cannot write " + path_ + " (" + std::string(why) +
                  "); changes are kept in memory for this run only");
}

// ---- Cache and coherence

bool SqliteStore::Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const {
  auto value = DecodeStored(sqlite3_column_int(row, kindColumn), row, kindColumn + 1);
  if (value) {
    out = std::move(*value);
    return true;
  }
  if (reportedMalformed_.find(key) == reportedMalformed_.end()) {
    reportedMalformed_.emplace(key);
    console_->Error("store: entry \"" + std::string(key) + "\" of " + path_ +
                    " does not hold a value of its kind; it reads as absent");
  }
  return false;
}

void SqliteStore::SetFrameClock(std::function<std::uint64_t()> frameCount) {
  frameClock_ = std::move(frameCount);
  versionFrame_.reset();
}

void SqliteStore::DropCacheIfChanged() const {
  std::optional<std::uint64_t> frame;
  if (frameClock_) {
    frame = frameClock_();
    if (versionFrame_ == frame) return;
  }
  // Stepping the pragma opens (and ends) a read transaction: the costly part of a read served from the cache.
  std::int64_t version = -1;
  if (sqlite3_step(dataVersion_) == SQLITE_ROW) version = sqlite3_column_int64(dataVersion_, 0);
  sqlite3_reset(dataVersion_);
  // A version that cannot be read trusts nothing remembered, and is asked again at the next read.
  if (version == -1 || version != seenDataVersion_) cache_.clear();
  seenDataVersion_ = version;
  versionFrame_ = version != -1 ? frame : std::nullopt;
}

bool SqliteStore::FileHolds(std::string_view key, const Value& value) const {
  const auto same = [&] {
    const auto it = cache_.find(key);
    if (it == cache_.end() || !it->second || it->second->index() != value.index()) return false;
    // Floats by their bits: 0 and -0 differ, and a NaN is its own bytes.
    if (const auto* f = std::get_if<float>(&value))
      return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(*it->second));
    return *it->second == value;
  };
  if (dataVersion_ == nullptr || !same()) return false;
  DropCacheIfChanged();
  return same();  // the cache is empty when another connection's write was seen
}

const SqliteStore::Value* SqliteStore::Remember(std::string_view key, std::optional<Value> value) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    it = cache_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  return it->second ? &*it->second : nullptr;
}

const SqliteStore::Value* SqliteStore::Lookup(std::string_view key) const {
  if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) return &it->second;
  if (select_ == nullptr) return nullptr;
  DropCacheIfChanged();
  if (auto it = cache_.find(key); it != cache_.end()) return it->second ? &*it->second : nullptr;
  int rc = BindText(select_, 1, key);
  const bool bound = rc == SQLITE_OK;
  if (bound) rc = sqlite3_step(select_);
  const Value* found = nullptr;
  if (rc == SQLITE_ROW) {
    // An entry not of its kind reads as absent until it is written again, and is reported once.
    Value decoded;
    found = Remember(
        key, Decode(select_, 0, key, decoded) ? std::optional<Value>(std::move(decoded)) : std::nullopt);
  } else if (rc == SQLITE_DONE) {
    Remember(key, std::nullopt);
  } else if (!reportedReadError_) {
    reportedReadError_ = true;
    console_->Error("store: cannot read " + path_ + " (" + Message(bound ? db_ : nullptr, rc) +
                    "); using defaults");
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return found;
}

std::int32_t SqliteStore::GetInt(std::string_view key, std::int32_t fallback) const {
  const Value* v = Lookup(key);
  const auto* i = v != nullptr ? std::get_if<std::int32_t>(v) : nullptr;
  return i != nullptr ? *i : fallback;
}

float SqliteStore::GetFloat(std::string_view key, float fallback) const {
  const Value* v = Lookup(key);
  const auto* f = v != nullptr ? std::get_if<float>(v) : nullptr;
  return f != nullptr ? *f : fallback;
}

std::string SqliteStore::GetText(std::string_view key, std::string_view fallback) const {
  const Value* v = Lookup(key);
  const auto* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
  return s != nullptr ? *s : std::string(fallback);
}

bool SqliteStore::Has(std::string_view key) const {
  return Lookup(key) != nullptr;
}

std::vector<KeyValueStore::Entry> SqliteStore::Entries() const {
  std::map<std::string, Entry, std::less<>> merged;
  if (list_ != nullptr) {
    int rc;
    while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(list_, 0));
      std::string key(k != nullptr ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(list_, 0)));
      Value v;
      if (Decode(list_, 1, key, v)) merged.insert_or_assign(key, Entry{key, KindOf(v), FormatValue(v)});
    }
    if (rc != SQLITE_DONE && !reportedReadError_) {
      reportedReadError_ = true;
      console_->Error("store: cannot read " + path_ + " (" + Message(db_, rc) + "); using defaults");
    }
    sqlite3_reset(list_);
  }
  for (const auto& [key, v] : memoryOnly_)
    merged.insert_or_assign(key, Entry{key, KindOf(v), FormatValue(v)});
  std::vector<Entry> out;
  out.reserve(merged.size());
  for (auto& [key, entry] : merged)
    out.push_back(std::move(entry));
  return out;
}

// ---- Writing

void SqliteStore::SetInt(std::string_view key, std::int32_t value) {
  Write(key, value);
}
void SqliteStore::SetFloat(std::string_view key, float value) {
  Write(key, value);
}
void SqliteStore::SetText(std::string_view key, std::string_view value) {
  Write(key, std::string(value));
}

int SqliteStore::Upsert(std::string_view key, const Value& value, bool& bound) {
  // A value SQLite will not take (longer than its length limit) is not bound, and the write does not run.
  int rc = BindText(upsert_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
  if (rc == SQLITE_OK) rc = BindValue(upsert_, 3, value);
  bound = rc == SQLITE_OK;
  if (bound) rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc;
}

bool SqliteStore::Persist(std::string_view key, const Value& value) {
  bool bound = false;
  const int rc = Upsert(key, value, bound);
  if (bound) ++writesSent_;
  if (rc == SQLITE_DONE) {
    if (inTransaction_) batchWrites_.emplace_back(std::string(key), value);
    if (frameClock_) writeFrame_ = frameClock_();
    return true;
  }
  if (inTransaction_) batchFailed_ = true;
  if (IsBusy(rc)) {
    Busy();
  } else {
    ReportUnwritable(Message(bound ? db_ : nullptr, rc));
  }
  return false;
}

void SqliteStore::Busy() {
  busyWrites_.Failed(kBusyWritePauseLimit);
  if (reportedBusy_) return;
  reportedBusy_ = true;
  console_->Error("store: " + path_ +
                  " is held busy by another connection; changes wait in memory and are written as soon as it "
                  "lets go");
}

void SqliteStore::KeepInMemory(std::string_view key, Value value) {
  if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) {
    it->second = std::move(value);
  } else {
    memoryOnly_.emplace(std::string(key), std::move(value));
  }
}

void SqliteStore::Write(std::string_view key, Value value) {
  // While a busy file's pause lasts, or once a write of the batch has failed, writes wait in memory.
  const bool tryFile = Writable() && !batchFailed_ && busyWrites_.Due();
  // With values waiting in memory a write goes through, to take them along.
  if (tryFile && memoryOnly_.empty() && FileHolds(key, value)) return;
  if (tryFile && Persist(key, value)) {
    if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) memoryOnly_.erase(it);
    Remember(key, std::move(value));
    // The file takes writes again (space was freed, a lock was let go): save what was kept in memory
    // meanwhile, together.
    SavePending();
    return;
  }
  KeepInMemory(key, std::move(value));
}

bool SqliteStore::SavePending() {
  if (memoryOnly_.empty() || !Writable()) return memoryOnly_.empty();
  if (inTransaction_) {
    // Inside a batch: they land with it.
    for (auto it = memoryOnly_.begin(); it != memoryOnly_.end() && Persist(it->first, it->second);) {
      Remember(it->first, std::move(it->second));
      it = memoryOnly_.erase(it);
    }
    return memoryOnly_.empty();
  }
  std::string error;
  if (const int rc = WriteRows(memoryOnly_, false, error); rc != SQLITE_DONE) {
    if (IsBusy(rc)) {
      Busy();
    } else {
      busyWrites_.Succeeded();  // no longer busy: the next write tries again
      ReportUnwritable(error);
    }
    return false;
  }
  memoryOnly_.clear();
  busyWrites_.Succeeded();
  return true;
}

void SqliteStore::BeginBatch() {
  if (batchDepth_++ > 0) return;
  batchFailed_ = false;
  batchWrites_.clear();
  if (!Writable() || !busyWrites_.Due()) return;  // its writes wait in memory, or fail, one by one
  const int rc = Step(begin_);
  if (rc == SQLITE_DONE) {
    inTransaction_ = true;
    // The write lock is held: the file's latest is read once more, so that what the batch reads and writes
    // back is not another copy's older value.
    versionFrame_.reset();
    return;
  }
  // None of the batch can land with the rest: all of it waits in memory, to be written together.
  batchFailed_ = true;
  if (IsBusy(rc)) {
    Busy();
  } else {
    ReportUnwritable(Message(db_, rc));
  }
}

void SqliteStore::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  if (inTransaction_) {
    inTransaction_ = false;
    const int rc = batchFailed_ ? SQLITE_ERROR : Step(commit_);
    if (rc != SQLITE_DONE) EndFailedBatch();
    if (rc != SQLITE_DONE && !batchFailed_) {
      if (IsBusy(rc)) {
        Busy();
      } else {
        ReportUnwritable(Message(db_, rc));
      }
    }
  }
  batchWrites_.clear();
  batchFailed_ = false;
}

void SqliteStore::EndFailedBatch() {
  if (sqlite3_get_autocommit(db_) == 0) Step(rollback_);
  // Nothing of the batch is in the file: what it sent waits in memory with the rest, and a later write of a
  // key there stands over an earlier one.
  for (auto it = batchWrites_.rbegin(); it != batchWrites_.rend(); ++it)
    memoryOnly_.emplace(std::move(it->first), std::move(it->second));
  cache_.clear();
}

// ---- The log

int SqliteStore::OnCommit(void* self, sqlite3*, const char*, int pages) {
  auto& store = *static_cast<SqliteStore*>(self);
  // The log's frames are counted from its start; fewer than were already handed to the checkpoint thread
  // means the log has started over.
  if (pages < store.logCopied_) store.logCopied_ = 0;
  store.logFrames_ = pages;
  store.logPages_ = pages - store.logCopied_;
  return SQLITE_OK;
}

bool SqliteStore::Checkpoint() {
  // The app is going to the background or closing: another copy may write meanwhile, so the next read asks.
  versionFrame_.reset();
  if (db_ == nullptr || unwritable_ || batchDepth_ > 0) return false;
  SettlePending();
  FinishIdleCheckpoint();
  // TRUNCATE copies every frame of the log into the database and empties it; under synchronous=NORMAL SQLite
  // syncs the log before and the database file after the copy.
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (IsBusy(rc)) {
      // Another copy of the game reads or writes just now: an idle frame tries again.
      truncateWanted_ = true;
      busyCheckpoint_.Failed(kBusyCheckpointPauseLimit);
    } else {
      console_->Error("store: checkpoint of " + path_ + " failed (" + Message(db_, rc) + ")");
    }
    return false;
  }
  logPages_ = logFrames_ = logCopied_ = 0;
  truncateWanted_ = false;
  busyCheckpoint_.Succeeded();
  // Nothing written since the last copy (a quit right after going to the background): it stands.
  const std::int64_t changes = sqlite3_total_changes64(db_);
  if (!backup_.empty() && changes != copiedChanges_) {
    bool busy = false;
    if (std::string why = WriteBackup(db_, backup_, busy); !why.empty()) {
      if (!busy) console_->Error("store: copy of " + path_ + " to " + backup_ + " failed (" + why + ")");
    } else {
      copiedChanges_ = changes;
    }
  }
  return true;
}

bool SqliteStore::CheckpointDue() const {
  if (db_ == nullptr || unwritable_) return false;
  if (checkpointOut_ || logCopiedWhole_) return true;  // the thread's outcome is to be taken
  if (!memoryOnly_.empty() && busyWrites_.Waiting() && busyWrites_.Due()) return true;
  if (!busyCheckpoint_.Due()) return false;
  return truncateWanted_ || logPages_ >= kIdleCheckpointPages || logFrames_ >= kRestartLogPages;
}

bool SqliteStore::TruncateLog(int waitMs) {
  FinishIdleCheckpoint();  // its connection would hold the truncation up
  sqlite3_busy_timeout(db_, waitMs);
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (rc == SQLITE_OK) {
    logPages_ = logFrames_ = logCopied_ = 0;
    truncateWanted_ = false;
    busyCheckpoint_.Succeeded();
    StartLogOver();
    return true;
  }
  // Another connection reads an older snapshot, or checkpoints itself: later, without a word.
  busyCheckpoint_.Failed(kBusyCheckpointPauseLimit);
  if (!IsBusy(rc)) console_->Error("store: checkpoint of " + path_ + " failed (" + Message(db_, rc) + ")");
  return false;
}

bool SqliteStore::CheckpointWhenIdle(bool outsideGame) {
  if (db_ == nullptr || unwritable_ || batchDepth_ > 0) return false;
  // A frame that wrote (a game's end) has done its share: the next one takes the upkeep.
  if (frameClock_ && writeFrame_ == frameClock_()) return false;
  TakeCheckpointResult();
  // The thread has copied the whole log, and nothing was written since: it starts over here.
  if (logCopiedWhole_ && outsideGame) {
    logCopiedWhole_ = false;
    if (logFrames_ == logCopied_) StartLogOver();
  }
  if (!memoryOnly_.empty() && busyWrites_.Waiting() && busyWrites_.Due()) SavePending();
  if (!busyCheckpoint_.Due()) return false;
  // The log has not started over (writes kept coming while the thread copied it), or a checkpoint on
  // background found the file busy: copy it back and truncate it here, no write being under way.
  if ((truncateWanted_ && outsideGame) ||
      logFrames_ >= (outsideGame ? kRestartLogPages : kForcedCheckpointPages)) {
    return TruncateLog(kTruncateWaitMs);
  }
  if (!outsideGame || logPages_ < kIdleCheckpointPages) return false;
  // PASSIVE never waits on another connection's reader or writer. Writes go on while it runs and add to
  // the same log, which counts them from its start until a write after the checkpoint starts it over: only
  // frames after these make the next one due.
  logCopied_ = logFrames_;
  logPages_ = 0;
  // One still running takes this request along with it.
  if (checkpointer_ == nullptr) checkpointer_ = std::make_unique<Checkpointer>(path_, backup_);
  copiedChanges_ = sqlite3_total_changes64(db_);  // the thread copies at least this much
  checkpointer_->Ask();
  checkpointOut_ = true;
  logCopiedWhole_ = false;
  return true;
}

void SqliteStore::StartLogOver() {
  // The first commit into a log that starts over syncs the log's header: made now, in a frame that writes
  // nothing else, it does not fall into the next write (a game's end). Rewriting the file's user version
  // changes nothing stored. It waits for no one.
  std::string version;
  if (Run(db_, "PRAGMA user_version", &version) != SQLITE_OK) return;
  const auto v = ParseWhole<std::int32_t>(version);
  if (!v) return;
  sqlite3_busy_timeout(db_, 0);
  Run(db_, ("PRAGMA user_version=" + std::to_string(*v)).c_str());
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void SqliteStore::TakeCheckpointResult() {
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

void SqliteStore::FinishIdleCheckpoint() {
  if (checkpointer_ == nullptr) return;
  checkpointer_->WaitDone();
  TakeCheckpointResult();
}

}  // namespace vorlune
