// Opening the store: what is at its path decides how it opens; the connection's settings; the probe of a
// write that tells a table the store cannot use.
#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/store/backup.h"
#include "platform/store/files.h"
#include "platform/store/salvage.h"
#include "platform/store/sqlite_store.h"

namespace vorlune {

using store::IsBusy;
using store::Message;
using store::Run;

SqliteStore::SqliteStore(std::string path, ConsoleLog& console, const Schema& schema)
    : path_(std::move(path)), console_(&console), log_(path_, backup_, console) {
  for (const StoredKey& k : schema) {
    schema_.emplace(k.key, k.kind);
    if (k.record) records_.insert(k.key);
  }
  if (const std::string why = store::NotARegularFile(path_); !why.empty()) {
    RunOnMemory(path_ + ": " + why + "; it is left as it is");
    return;
  }
  if (store::FinishInterruptedRepair(path_)) {
    console_->Error("store: a repair of " + path_ + " was cut short; its fresh store " +
                    store::RestoringPath(path_) + " takes its place");
  }
  zeroLength_ = store::FileSize(path_) == 0;
  std::string error;
  const Opened opened = OpenWaiting(error);
  // A database in memory (or in a temporary file) has no last good copy.
  if (const char* file = db_ != nullptr ? sqlite3_db_filename(db_, "main") : nullptr; file && *file) {
    backup_ = BackupPath(path_);
    store::RemoveStaleCopies(backup_);
  }
  switch (opened) {
    case Opened::Ok:
      if (zeroLength_) {
        RestoreInPlace();
      } else if (CameUpEmpty()) {
        Replace(false, error);
      }
      if (db_ != nullptr && !unwritable_ && !backup_.empty()) log_.TrimLeft(db_);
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

void SqliteStore::ReportUnwritable(std::string_view why) const {
  if (reportedUnwritable_) return;
  reportedUnwritable_ = true;
  console_->Error("store: cannot write " + path_ + " (" + std::string(why) +
                  "); changes are kept in memory for this run only");
}

SqliteStore::Opened SqliteStore::OpenWaiting(std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + kOpenWait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    const Opened opened = OpenAt(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    // Another copy of the game making the file, switching it to its log or checking it just now.
    if (opened != Opened::Busy || std::chrono::steady_clock::now() + pause > deadline) return opened;
    Close();
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

void SqliteStore::Close() {
  for (sqlite3_stmt** stmt : {&select_, &upsert_, &list_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  cache_.Close();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  log_.Reset();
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
  sqlite3_busy_timeout(db_, store::kBusyTimeoutMs);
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
  if (wal && (rc = log_.Attach(db_)) != SQLITE_OK) return classify(rc);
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
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return classify(rc);
  }
  // The cache asks the file's data version from here on.
  if ((rc = cache_.Open(db_)) != SQLITE_OK) return classify(rc);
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
    return store::RefusedByTable(rc) ? Opened::Damaged : Opened::Unwritable;
  }
  Opened result = Opened::Ok;
  for (const Value& probe : {Value(std::int32_t{0}), Value(0.5f), Value(std::string())}) {
    // A key of the probe's kind, as the game writes it; the empty key without a schema.
    std::string key;
    for (const auto& [k, kind] : schema_) {
      if (kind == store::KindOf(probe)) {
        key = k;
        break;
      }
    }
    bool bound = false;
    rc = Upsert(key, probe, bound);
    if (rc != SQLITE_DONE) {
      error = "a write of \"" + key + "\" fails: " + Message(bound ? db_ : nullptr, rc);
      result = store::RefusedByTable(rc) ? Opened::Damaged : Opened::Unwritable;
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
    const Opened opened =
        OpenAt(store::FileUri(path_) + query, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
    if (opened == Opened::Ok || opened == Opened::ReadOnly) return true;
  }
  return false;
}

}  // namespace vorlune
