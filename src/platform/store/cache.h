// Cache and coherence: what the store's reads are served from.
//
// Reads come from a write-through cache: a write goes to SQLite first and then to the cache, a read that
// misses goes to SQLite and remembers what it found (an absent key too). Another connection (a second copy of
// the game) may write the same file, so reads ask SQLite for the file's data version, which changes only when
// some other connection has committed, and drop the whole cache when it did. Without a frame clock every read
// asks; with one (SetFrameClock: the scene's frame count) the first read of each frame asks and the frame's
// other reads trust its answer, so another copy's write is seen one frame late at most. A store's own writes
// are read back at once either way, and a batch asks afresh once it holds the write lock (AskAgain), so that
// what it reads and writes back (a counter) is the file's latest.
//
// A write of the value that the cache knows the file holds would change nothing: it is not sent (Holds). The
// cache is trusted for it as for a read (checked once a frame with a clock, at that moment without one), so a
// value another copy overwrote earlier in the same frame may be skipped: the two copies' writes then land as
// if this one's had come first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/sql.h"

namespace vorlune::store {

class Cache {
 public:
  Cache() = default;
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;
  ~Cache() { Close(); }

  // Asks the data version of `db` from now on, starting from its version now: what the store writes before
  // its first read is remembered too. SQLite's result of preparing the question.
  int Open(sqlite3* db);
  // Forgets everything, and the connection.
  void Close();

  // Reads trust the data version asked in the frame that `frameCount` names (null: every read asks).
  void SetFrameClock(std::function<std::uint64_t()> frameCount);
  // The frame clock's reading; none without a clock.
  std::optional<std::uint64_t> Frame() const;
  // The next read asks for the data version again, even in a frame that has asked.
  void AskAgain() { versionFrame_.reset(); }

  // Drops everything remembered when another connection has committed since the last question (or the
  // version cannot be read).
  void DropIfChanged();
  // What the file holds under `key` as far as the cache knows: null when it knows nothing; nullopt where the
  // file holds nothing readable.
  const std::optional<Value>* Find(std::string_view key) const;
  // Remembers what the file holds under `key`; the value remembered, null for none.
  const Value* Remember(std::string_view key, std::optional<Value> value);
  // The file holds `value` under `key`, as far as the cache knows once it has asked as a read would. Floats
  // compare by their bits: 0 and -0 differ, and a NaN is its own bytes.
  bool Holds(std::string_view key, const Value& value);
  void Clear() { entries_.clear(); }

 private:
  sqlite3_stmt* dataVersion_ = nullptr;  // PRAGMA data_version on the store's connection
  std::int64_t seenVersion_ = -1;
  std::function<std::uint64_t()> frameClock_;
  std::optional<std::uint64_t> versionFrame_;  // the frame whose data version was asked, if any
  std::map<std::string, std::optional<Value>, std::less<>> entries_;
};

}  // namespace vorlune::store
