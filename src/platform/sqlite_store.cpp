#include "platform/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <chrono>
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

constexpr int kBusyTimeoutMs = 100;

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

std::string FormatValue(const std::variant<std::int32_t, float, std::string>& v) {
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
int BindValue(sqlite3_stmt* stmt, int index, const std::variant<std::int32_t, float, std::string>& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return sqlite3_bind_int(stmt, index, *i);
  if (const auto* f = std::get_if<float>(&v)) {
    return std::isnan(*f) ? sqlite3_bind_blob(stmt, index, f, sizeof *f, SQLITE_TRANSIENT)
                          : sqlite3_bind_double(stmt, index, static_cast<double>(*f));
  }
  return BindText(stmt, index, std::get<std::string>(v));
}

KeyValueStore::Kind KindOf(const std::variant<std::int32_t, float, std::string>& v) {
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

// Column `col` of `row` read as a value of `kind`, however another program stored it: a number for a number
// (also as its text, and a whole REAL for an integer), text for text.
std::optional<std::variant<std::int32_t, float, std::string>> ReadAs(KeyValueStore::Kind kind,
                                                                     sqlite3_stmt* row, int col) {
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

bool SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Copies the database that `db` holds into `backup`: written under a temporary name, synced, and renamed
// over the last copy (the folder synced after), so that a crash at any moment leaves one whole copy. The
// empty result means it worked.
std::string WriteBackup(sqlite3* db, const std::string& backup) {
  namespace fs = std::filesystem;
  const std::string temp = backup + ".tmp";
  std::error_code ec;
  fs::remove(temp, ec);  // left by a run that ended halfway: VACUUM INTO writes only a new file
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    fs::remove(temp, ec);
    return Message(db, rc);
  }
  if (!SyncFile(temp)) {
    fs::remove(temp, ec);
    return "cannot sync " + temp;
  }
  fs::rename(temp, backup, ec);
  if (ec) return ec.message();
  const fs::path folder = fs::path(backup).parent_path();
  SyncFile(folder.empty() ? std::string(".") : folder.string());
  return {};
}

}  // namespace

// Runs PASSIVE checkpoints on a connection of its own, one each time it is asked. The console is the game
// thread's: a failure is kept for it to report.
struct SqliteStore::Checkpointer {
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
  std::string TakeFailure() {
    std::lock_guard lock(mutex);
    return std::exchange(failure, {});
  }
  std::string WaitDone() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return !wanted && !running; });
    return std::exchange(failure, {});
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
      int rc = SQLITE_OK;
      if (db == nullptr) {
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Until it has read the file a connection does not know that the file keeps a log to copy.
        if (rc == SQLITE_OK) rc = Run(db, "PRAGMA schema_version");
      }
      if (rc == SQLITE_OK)
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      std::string why =
          rc == SQLITE_OK ? std::string() : "checkpoint of " + path + " failed (" + Message(db, rc) + ")";
      if (rc == SQLITE_OK && !backup.empty()) {
        if (std::string error = WriteBackup(db, backup); !error.empty())
          why.append("copy of ")
              .append(path)
              .append(" to ")
              .append(backup)
              .append(" failed (")
              .append(error) += ')';
      }
      if (rc != SQLITE_OK && db != nullptr) {
        sqlite3_close_v2(db);  // opened afresh next time
        db = nullptr;
      }
      lock.lock();
      running = false;
      if (!why.empty()) failure = std::move(why);
      wake.notify_all();
    }
    lock.unlock();
    if (db != nullptr) sqlite3_close_v2(db);
  }

  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false, running = false, stop = false;
  std::string failure;
  std::thread thread;  // last: starts once the rest is set up
};

SqliteStore::SqliteStore(std::string path, ConsoleLog& console, const Schema& schema)
    : path_(std::move(path)), console_(&console), schema_(schema.begin(), schema.end()) {
  std::string error;
  const Opened opened = OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
  // A database in memory (or in a temporary file) has no last good copy.
  if (const char* file = db_ != nullptr ? sqlite3_db_filename(db_, "main") : nullptr; file && *file)
    backup_ = BackupPath(path_);
  switch (opened) {
    case Opened::Ok:
      if (CameUpEmpty()) Replace(false, error);
      return;
    case Opened::ReadOnly:
      unwritable_ = true;
      ReportUnwritable(error);
      return;
    case Opened::Unwritable: {
      Close();
      unwritable_ = true;
      std::string readError;
      if (!OpenForReading(readError)) Close();
      ReportUnwritable(error);
      return;
    }
    case Opened::Damaged:
      Replace(true, error);
      return;
  }
}

bool SqliteStore::CameUpEmpty() const {
  if (fresh_ || backup_.empty()) return false;
  std::string any;
  return Run(db_, "SELECT EXISTS(SELECT 1 FROM entries)", &any) == SQLITE_OK && any == "0";
}

int SqliteStore::BackupEntries() const {
  std::error_code ec;
  if (backup_.empty() || !std::filesystem::exists(backup_, ec)) return -1;
  // Nothing writes the copy but the rename that replaces it whole: it is read as it stands.
  sqlite3* db = nullptr;
  int entries = -1;
  if (sqlite3_open_v2((FileUri(backup_) + "?mode=ro&immutable=1").c_str(), &db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    std::string check, count;
    if (Run(db, "PRAGMA quick_check", &check) == SQLITE_OK && check == "ok" &&
        Run(db, "SELECT count(*) FROM (SELECT key, kind, value FROM entries)", &count) == SQLITE_OK) {
      entries = ParseWhole<int>(count).value_or(-1);
    }
  }
  sqlite3_close_v2(db);
  return entries;
}

SqliteStore::Rows SqliteStore::Salvage() const {
  Rows rows;
  sqlite3_stmt* stmt = nullptr;
  if (db_ == nullptr || schema_.empty() ||
      sqlite3_prepare_v2(db_, "SELECT * FROM entries", -1, &stmt, nullptr) != SQLITE_OK) {
    return rows;
  }
  int keyColumn = -1, valueColumn = -1;
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    if (sqlite3_stricmp(name, "key") == 0) keyColumn = i;
    if (sqlite3_stricmp(name, "value") == 0) valueColumn = i;
  }
  // Rows in table order, up to the first that cannot be read. A table without a primary key may hold a key
  // more than once: the last row that reads as its kind wins, as the last write would have.
  while (keyColumn >= 0 && valueColumn >= 0 && sqlite3_step(stmt) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, keyColumn) != SQLITE_TEXT) continue;
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, keyColumn));
    const std::string_view key(k, static_cast<std::size_t>(sqlite3_column_bytes(stmt, keyColumn)));
    const auto kind = schema_.find(key);
    if (kind == schema_.end()) continue;
    if (auto value = ReadAs(kind->second, stmt, valueColumn))
      rows.insert_or_assign(std::string(key), std::move(*value));
  }
  sqlite3_finalize(stmt);
  return rows;
}

void SqliteStore::Replace(bool damaged, const std::string& why) {
  const int backedUp = BackupEntries();
  if (!damaged && backedUp <= 0) return;  // empty, and so is its last good copy: nothing to restore
  Rows carried = damaged ? Salvage() : Rows{};
  const std::string what = damaged ? path_ + " is not a usable store (" + why + ")"
                                   : path_ + " came up empty but its last good copy did not";
  // The file goes aside as it is: closing must not copy its log into it first.
  if (db_ != nullptr) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Close();
  // The copy to restore is made before the file goes aside, so that a kill in between leaves the file or the
  // copy in its place (and the last good copy where it was).
  namespace fs = std::filesystem;
  const std::string restoring = path_ + ".restoring";
  std::error_code copyError;
  if (backedUp > 0) fs::copy_file(backup_, restoring, fs::copy_options::overwrite_existing, copyError);
  std::string moveError;
  const std::string aside = MoveAside(moveError);
  if (aside.empty()) {
    std::error_code ec;
    fs::remove(restoring, ec);
    // Leave the file as it is: nothing stored may be lost.
    if (!damaged) {
      console_->Error("store: " + what + " and could not be moved aside (" + moveError +
                      "); playing on what it holds");
      std::string reopenError;
      if (OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, reopenError) != Opened::Ok) {
        Close();
        unwritable_ = true;
        ReportUnwritable(reopenError);
      }
      return;
    }
    console_->Error("store: " + what + " and could not be moved aside (" + moveError + "); playing on " +
                    (carried.empty() ? std::string("defaults")
                                     : Count(carried.size(), "entry", "entries") + " read from it") +
                    ", changes are kept in memory for this run");
    unwritable_ = true;
    reportedUnwritable_ = true;
    memoryOnly_.insert(std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
    return;
  }

  std::string tail;
  if (backedUp > 0) {
    if (!copyError) fs::rename(restoring, path_, copyError);
    if (copyError) {
      std::error_code ec;
      fs::remove(restoring, ec);
      tail = "could not restore its last good copy " + backup_ + " (" + copyError.message() + ")";
    } else {
      tail = "restored " + Count(static_cast<std::size_t>(backedUp), "entry", "entries") + " from " + backup_;
    }
  }
  std::string reopenError;
  if (OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, reopenError) != Opened::Ok) {
    Close();
    unwritable_ = true;
    reportedUnwritable_ = true;
    memoryOnly_.insert(std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
    console_->Error("store: " + what + "; moved it to " + aside + " but cannot open a fresh store there (" +
                    reopenError + "); changes are kept in memory for this run");
    return;
  }
  // One transaction: the fresh store holds all of them or none.
  std::size_t saved = 0;
  if (!carried.empty() && Run(db_, "BEGIN IMMEDIATE") == SQLITE_OK) {
    for (const auto& [key, value] : carried) {
      if (!Persist(key, value)) break;
      ++saved;
    }
    if (saved == carried.size() && Run(db_, "COMMIT") == SQLITE_OK) {
      cache_.clear();
    } else {
      Run(db_, "ROLLBACK");
      saved = 0;
    }
  }
  if (saved != carried.size()) {
    memoryOnly_.insert(std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
  }
  if (!carried.empty()) {
    tail += (tail.empty() ? "" : " and ") + std::string("carried over ") +
            Count(carried.size(), "entry", "entries") +
            (tail.empty() ? " into a fresh store" : " from the old file");
  }
  if (tail.empty()) tail = "started an empty store";
  console_->Error("store: " + what + "; moved it to " + aside + " and " + tail);
}

SqliteStore::~SqliteStore() {
  checkpointer_.reset();  // its connection closes before the last one, which checkpoints as it closes
  Close();
}

void SqliteStore::Close() {
  for (sqlite3_stmt** stmt : {&select_, &upsert_, &list_, &dataVersion_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  cache_.clear();
  seenDataVersion_ = -1;
  versionFrame_.reset();
  logPages_ = logFrames_ = logCopied_ = 0;
}

SqliteStore::Opened SqliteStore::OpenAt(const std::string& target, int flags, std::string& error) {
  const auto classify = [&](int rc) {
    error = Message(db_, rc);
    switch (rc & 0xFF) {
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
      case SQLITE_ERROR:  // a database, but not one whose entries table we can use
        return Opened::Damaged;
      default:  // read-only, cannot open, I/O error, full, busy: leave the file alone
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

  // The first statement reads the header: a file that is not a database fails here. SQLite answers with the
  // journal mode it is in, which is not a write-ahead log where it cannot keep one (a file system without
  // shared memory, an in-memory database). There a write that has returned is only safe from a power loss
  // when every commit is synced, so it is.
  std::string pages;
  if ((rc = Run(db_, "PRAGMA page_count", &pages)) != SQLITE_OK) return classify(rc);
  // A file without a page holds nothing that a power loss could take: it is made (the switch to the log and
  // the table) without waiting for the disk, which would hold up a first start by several syncs. A file cut
  // short by a power loss here is not a database and is started afresh on the next open.
  const bool fresh = pages == "0" && !readOnly;
  fresh_ = fresh;
  if (fresh && (rc = Run(db_, "PRAGMA synchronous=OFF")) != SQLITE_OK) return classify(rc);
  std::string mode;
  if ((rc = Run(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return classify(rc);
  const bool wal = mode == "wal";
  const char* const synchronous = wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
  if (!fresh && (rc = Run(db_, synchronous)) != SQLITE_OK) return classify(rc);
  if (wal) {
    // A checkpoint syncs the database file: it runs when the app says there is time, never inside a write.
    // The commit hook (which replaces the automatic checkpoint's) only counts the log's pages.
    if ((rc = Run(db_, "PRAGMA wal_autocheckpoint=0")) != SQLITE_OK) return classify(rc);
    sqlite3_wal_hook(db_, &SqliteStore::OnCommit, this);
  }
  std::string check;
  if ((rc = Run(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return classify(rc);
  if (check != "ok") {
    error = "integrity check: " + check;
    return Opened::Damaged;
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

SqliteStore::Opened SqliteStore::ProbeWrites(std::string& error) {
  int rc = Run(db_, "BEGIN IMMEDIATE");
  // Another copy of the game writing just now holds the lock: the probe waits for no one.
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return Opened::Ok;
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

bool SqliteStore::Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const {
  const int col = kindColumn + 1;  // the value follows the kind
  const int kind = sqlite3_column_int(row, kindColumn);
  const int type = sqlite3_column_type(row, col);
  bool ok = false;
  switch (static_cast<Kind>(kind)) {
    case Kind::Int:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, col);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
          out = static_cast<std::int32_t>(v);
          ok = true;
        }
      }
      break;
    case Kind::Float:
      if (type == SQLITE_FLOAT) {
        out = static_cast<float>(sqlite3_column_double(row, col));
        ok = true;
      } else if (type == SQLITE_BLOB && sqlite3_column_bytes(row, col) == sizeof(float)) {
        float f;
        std::memcpy(&f, sqlite3_column_blob(row, col), sizeof f);
        out = f;
        ok = true;
      }
      break;
    case Kind::Text:
      if (type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
        out = std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
        ok = true;
      }
      break;
  }
  if (!ok && reportedMalformed_.find(key) == reportedMalformed_.end()) {
    reportedMalformed_.emplace(key);
    console_->Error("store: entry \"" + std::string(key) + "\" of " + path_ +
                    " does not hold a value of its kind; it reads as absent");
  }
  return ok;
}

int SqliteStore::OnCommit(void* self, sqlite3*, const char*, int pages) {
  auto& store = *static_cast<SqliteStore*>(self);
  // The log's frames are counted from its start; fewer than were already handed to the checkpoint thread
  // means the log has started over.
  if (pages < store.logCopied_) store.logCopied_ = 0;
  store.logFrames_ = pages;
  store.logPages_ = pages - store.logCopied_;
  return SQLITE_OK;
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
  if (rc == SQLITE_DONE) return true;
  ReportUnwritable(Message(bound ? db_ : nullptr, rc));
  return false;
}

void SqliteStore::Write(std::string_view key, Value value) {
  // With values waiting in memory a write goes through, to take them along.
  if (upsert_ != nullptr && !unwritable_ && memoryOnly_.empty() && FileHolds(key, value)) return;
  if (upsert_ != nullptr && !unwritable_ && Persist(key, value)) {
    if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) memoryOnly_.erase(it);
    Remember(key, std::move(value));
    // The file takes writes again (space was freed, a lock was let go): save what was kept in memory
    // meanwhile.
    for (auto it = memoryOnly_.begin(); it != memoryOnly_.end() && Persist(it->first, it->second);) {
      Remember(it->first, std::move(it->second));
      it = memoryOnly_.erase(it);
    }
    return;
  }
  if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) {
    it->second = std::move(value);
  } else {
    memoryOnly_.emplace(std::string(key), std::move(value));
  }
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

bool SqliteStore::Checkpoint() {
  // The app is going to the background or closing: another copy may write meanwhile, so the next read asks.
  versionFrame_.reset();
  if (db_ == nullptr || unwritable_) return false;
  FinishIdleCheckpoint();
  // TRUNCATE copies every frame of the log into the database; under synchronous=NORMAL SQLite syncs the log
  // before and the database file after the copy.
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    console_->Error("store: checkpoint of " + path_ + " failed (" + Message(db_, rc) + ")");
    return false;
  }
  logPages_ = logFrames_ = logCopied_ = 0;
  // Nothing written since the last copy (a quit right after going to the background): it stands.
  const std::int64_t changes = sqlite3_total_changes64(db_);
  if (!backup_.empty() && changes != copiedChanges_) {
    if (std::string why = WriteBackup(db_, backup_); !why.empty()) {
      console_->Error("store: copy of " + path_ + " to " + backup_ + " failed (" + why + ")");
    } else {
      copiedChanges_ = changes;
    }
  }
  return true;
}

bool SqliteStore::CheckpointWhenIdle(bool outsideGame) {
  if (db_ == nullptr || unwritable_ || logPages_ < kIdleCheckpointPages) return false;
  if (!outsideGame && logPages_ < kForcedCheckpointPages) return false;
  // PASSIVE never waits on another connection's reader or writer. Writes go on while it runs and add to
  // the same log, which counts them from its start until a write after the checkpoint starts it over: only
  // frames after these make the next one due.
  logCopied_ = logFrames_;
  logPages_ = 0;
  // One still running takes this request along with it.
  if (checkpointer_ == nullptr) {
    checkpointer_ = std::make_unique<Checkpointer>(path_, backup_);
  } else if (std::string why = checkpointer_->TakeFailure(); !why.empty()) {
    console_->Error("store: " + why);
  }
  copiedChanges_ = sqlite3_total_changes64(db_);  // the thread copies at least this much
  checkpointer_->Ask();
  return true;
}

void SqliteStore::FinishIdleCheckpoint() {
  if (checkpointer_ == nullptr) return;
  if (std::string why = checkpointer_->WaitDone(); !why.empty()) {
    console_->Error("store: " + why);
    copiedChanges_ = -1;
  }
}

}  // namespace vorlune
