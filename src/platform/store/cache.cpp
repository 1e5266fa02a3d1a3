#include "platform/store/cache.h"

#include <sqlite3.h>

#include <bit>
#include <utility>

namespace vorlune::store {

int Cache::Open(sqlite3* db) {
  const int rc =
      sqlite3_prepare_v3(db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion_, nullptr);
  if (rc == SQLITE_OK) DropIfChanged();
  return rc;
}

void Cache::Close() {
  sqlite3_finalize(dataVersion_);
  dataVersion_ = nullptr;
  entries_.clear();
  seenVersion_ = -1;
  versionFrame_.reset();
}

void Cache::SetFrameClock(std::function<std::uint64_t()> frameCount) {
  frameClock_ = std::move(frameCount);
  versionFrame_.reset();
}

std::optional<std::uint64_t> Cache::Frame() const {
  if (!frameClock_) return std::nullopt;
  return frameClock_();
}

void Cache::DropIfChanged() {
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
  if (version == -1 || version != seenVersion_) entries_.clear();
  seenVersion_ = version;
  versionFrame_ = version != -1 ? frame : std::nullopt;
}

const std::optional<Value>* Cache::Find(std::string_view key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() ? &it->second : nullptr;
}

const Value* Cache::Remember(std::string_view key, std::optional<Value> value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  return it->second ? &*it->second : nullptr;
}

bool Cache::Holds(std::string_view key, const Value& value) {
  const auto same = [&] {
    const auto it = entries_.find(key);
    if (it == entries_.end() || !it->second || it->second->index() != value.index()) return false;
    if (const auto* f = std::get_if<float>(&value))
      return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(*it->second));
    return *it->second == value;
  };
  if (dataVersion_ == nullptr || !same()) return false;
  DropIfChanged();
  return same();  // the cache is empty when another connection's write was seen
}

}  // namespace vorlune::store
