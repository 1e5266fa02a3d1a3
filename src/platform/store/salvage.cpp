// Salvage: what a repair reads and merges, and the store's two repairs.
#include "platform/store/salvage.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/store/files.h"
#include "platform/store/sqlite_store.h"

namespace vorlune {

namespace store {

namespace {

std::string Timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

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

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string RestoringPath(const std::string& path) {
  return path + ".restoring";
}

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

Sources Gather(const std::string& path, const std::string& backup, sqlite3* damaged, const Kinds& kinds,
               const RecordKeys& records) {
  Sources s;
  // Without a log beside it the file alone is what is salvaged from it.
  if (FileSize(path + "-wal") > 0) s.alone = ReadFileRows(path, kinds, records, false);
  if (!backup.empty()) s.copy = ReadFileRows(backup, kinds, records, true);
  // The open connection reads the file with its log.
  if (damaged != nullptr) s.salvaged = ReadRows(damaged, kinds, records, false);
  return s;
}

Rows Merge(const Sources& sources, const RecordKeys& records) {
  Rows merged;
  for (const Rows* source : {&sources.alone, &sources.copy, &sources.salvaged}) {
    for (const auto& [key, value] : *source) {
      const auto it = merged.find(key);
      if (it == merged.end()) {
        merged.emplace(key, value);
      } else if (records.find(key) != records.end() && Higher(value, it->second)) {
        it->second = value;
      }
    }
  }
  return merged;
}

std::string MoveAside(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string stem = path + ".damaged-" + Timestamp();
  std::string aside = stem;
  for (int n = 2; fs::exists(aside, ec); ++n)
    aside = stem + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  // The write-ahead log belongs to the damaged file: keep it beside it (an empty one holds nothing). The
  // shared-memory index is rebuilt.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (!fs::exists(path + suffix, ec)) continue;
    if (fs::file_size(path + suffix, ec) == 0 && !ec) {
      fs::remove(path + suffix, ec);
    } else {
      fs::rename(path + suffix, aside + suffix, ec);
    }
  }
  fs::remove(path + "-shm", ec);
  return aside;
}

}  // namespace store

// ---- The store's repairs

using store::Count;
using store::Rows;

bool SqliteStore::CameUpEmpty() const {
  if (fresh_ || backup_.empty()) return false;
  std::string any;
  return store::Run(db_, "SELECT EXISTS(SELECT 1 FROM entries)", &any) == SQLITE_OK && any == "0";
}

void SqliteStore::Replace(bool damaged, const std::string& why) {
  const store::Sources sources = store::Gather(path_, backup_, damaged ? db_ : nullptr, schema_, records_);
  Rows merged = store::Merge(sources, records_);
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
  const std::string restoring = store::RestoringPath(path_);
  store::RemoveDatabase(restoring);
  if (!merged.empty()) {
    std::string error;
    bool built = OpenAt(restoring, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error) == Opened::Ok;
    if (built && WriteRows(merged, false, error) != SQLITE_DONE) built = false;
    if (built) {
      const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      if (rc != SQLITE_OK) error = store::Message(db_, rc);
      built = rc == SQLITE_OK;
    }
    Close();
    if (built && !store::SyncFile(restoring)) {
      built = false;
      error = "cannot sync " + restoring;
    }
    if (!built) {
      store::RemoveDatabase(restoring);
      playOnMemory("; a fresh store cannot be written beside it (" + error +
                   "), so it is left as it is, playing on " + rows);
      return;
    }
  }
  std::string moveError;
  const std::string aside = store::MoveAside(path_, moveError);
  std::error_code ec;
  if (aside.empty()) {
    store::RemoveDatabase(restoring);
    playOnMemory(" and could not be moved aside (" + moveError + "); playing on " + rows);
    return;
  }
  if (!merged.empty()) std::filesystem::rename(restoring, path_, ec);
  store::SyncFolderOf(path_);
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
  Rows copy = store::Gather(path_, backup_, nullptr, schema_, records_).copy;
  if (copy.empty()) return;
  const std::string restored = "store: " + path_ + " was empty (0 bytes); restored " +
                               Count(copy.size(), "entry", "entries") + " from its last good copy " + backup_;
  if (store::Step(begin_) != SQLITE_DONE) {
    // Held busy: the copy's entries wait in memory and are written once it lets go.
    console_->Error(restored);
    memoryOnly_ = std::move(copy);
    Busy();
    return;
  }
  // Another copy of the game opening the same empty file may have restored it first: then it stands.
  std::string any;
  if (store::Run(db_, "SELECT EXISTS(SELECT 1 FROM entries)", &any) != SQLITE_OK || any != "0") {
    store::Step(rollback_);
    return;
  }
  if (std::string error; WriteRows(copy, true, error) != SQLITE_DONE) {
    ReportUnwritable(error);
    memoryOnly_ = std::move(copy);
    return;
  }
  console_->Error(restored);
}

}  // namespace vorlune
