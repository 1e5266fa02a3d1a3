// The store at work: reads, writes and batches; writes that wait in memory for a busy file; the frame's
// upkeep and the checkpoints the app asks for, handed to the log's keeper.
#include "platform/store/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

namespace vorlune {

using store::IsBusy;
using store::Message;
using store::Step;

namespace {

// The longest pause between tries of writes that wait for a busy file.
constexpr auto kBusyWritePauseLimit = std::chrono::milliseconds(500);

}  // namespace

SqliteStore::~SqliteStore() {
  SettlePending();
  log_.Stop();  // its connection closes before the last one, which checkpoints as it closes
  Close();
}

void SqliteStore::SettlePending() {
  // The game is going away (or to the background): writes waiting for a busy file have a while to land.
  const auto deadline = std::chrono::steady_clock::now() + kSettleWait;
  while (busyWrites_.Waiting() && !memoryOnly_.empty() && Writable() && batchDepth_ == 0 && !SavePending() &&
         busyWrites_.Waiting() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_until(std::min(*busyWrites_.next, deadline));
  }
}

// ---- Reading

bool SqliteStore::Decode(sqlite3_stmt* row, int kindColumn, std::string_view key, Value& out) const {
  auto value = store::DecodeStored(sqlite3_column_int(row, kindColumn), row, kindColumn + 1);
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

const SqliteStore::Value* SqliteStore::Lookup(std::string_view key) const {
  if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) return &it->second;
  if (select_ == nullptr) return nullptr;
  cache_.DropIfChanged();
  if (const std::optional<Value>* known = cache_.Find(key)) return *known ? &**known : nullptr;
  int rc = store::BindText(select_, 1, key);
  const bool bound = rc == SQLITE_OK;
  if (bound) rc = sqlite3_step(select_);
  const Value* found = nullptr;
  if (rc == SQLITE_ROW) {
    // An entry not of its kind reads as absent until it is written again, and is reported once.
    Value decoded;
    found = cache_.Remember(
        key, Decode(select_, 0, key, decoded) ? std::optional<Value>(std::move(decoded)) : std::nullopt);
  } else if (rc == SQLITE_DONE) {
    cache_.Remember(key, std::nullopt);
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
      if (Decode(list_, 1, key, v))
        merged.insert_or_assign(key, Entry{key, store::KindOf(v), store::FormatValue(v)});
    }
    if (rc != SQLITE_DONE && !reportedReadError_) {
      reportedReadError_ = true;
      console_->Error("store: cannot read " + path_ + " (" + Message(db_, rc) + "); using defaults");
    }
    sqlite3_reset(list_);
  }
  for (const auto& [key, v] : memoryOnly_)
    merged.insert_or_assign(key, Entry{key, store::KindOf(v), store::FormatValue(v)});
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
  int rc = store::BindText(upsert_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
  if (rc == SQLITE_OK) rc = store::BindValue(upsert_, 3, value);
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
    if (const auto frame = cache_.Frame()) writeFrame_ = frame;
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
    cache_.Clear();
    return rc;
  }
  for (const auto& [key, value] : rows)
    cache_.Remember(key, value);
  return rc;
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
  if (tryFile && memoryOnly_.empty() && cache_.Holds(key, value)) return;
  if (tryFile && Persist(key, value)) {
    if (auto it = memoryOnly_.find(key); it != memoryOnly_.end()) memoryOnly_.erase(it);
    cache_.Remember(key, std::move(value));
    // The file takes writes again (space was freed, a lock was let go): save what was kept in memory
    // meanwhile, together.
    SavePending();
    return;
  }
  KeepInMemory(key, std::move(value));
}

bool SqliteStore::PendingDue() const {
  return !memoryOnly_.empty() && busyWrites_.Waiting() && busyWrites_.Due();
}

bool SqliteStore::SavePending() {
  if (memoryOnly_.empty() || !Writable()) return memoryOnly_.empty();
  if (inTransaction_) {
    // Inside a batch: they land with it.
    for (auto it = memoryOnly_.begin(); it != memoryOnly_.end() && Persist(it->first, it->second);) {
      cache_.Remember(it->first, std::move(it->second));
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

// ---- Batches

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
    cache_.AskAgain();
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
  cache_.Clear();
}

// ---- Checkpoints and the frame's upkeep

bool SqliteStore::Checkpoint() {
  // The app is going to the background or closing: another copy may write meanwhile, so the next read asks.
  cache_.AskAgain();
  if (db_ == nullptr || unwritable_ || batchDepth_ > 0) return false;
  SettlePending();
  return log_.Checkpoint(db_);
}

bool SqliteStore::CheckpointDue() const {
  if (db_ == nullptr || unwritable_) return false;
  return log_.Due() || PendingDue();
}

bool SqliteStore::CheckpointWhenIdle(bool outsideGame) {
  if (db_ == nullptr || unwritable_ || batchDepth_ > 0) return false;
  // A frame that wrote (a game's end) has done its share: the next one takes the upkeep.
  if (const auto frame = cache_.Frame(); frame && writeFrame_ == frame) return false;
  log_.TakeResult(db_, outsideGame);
  if (PendingDue()) SavePending();
  return log_.Upkeep(db_, outsideGame);
}

}  // namespace vorlune
