// The store's small layer over SQLite: the values it keeps, statements run and stepped, values bound and read
// back, and what a result code says. Only the files of this folder include it.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorlune::store {

// A stored value; the index of its alternative is its KeyValueStore::Kind.
using Value = std::variant<std::int32_t, float, std::string>;
using Rows = std::map<std::string, Value, std::less<>>;
// The keys a schema names, with the kind each is read as; and those of them that are records.
using Kinds = std::map<std::string, KeyValueStore::Kind, std::less<>>;
using RecordKeys = std::set<std::string, std::less<>>;

// What a connection waits for a lock another one holds before a statement gives up with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 100;

KeyValueStore::Kind KindOf(const Value& v);
// As the trace prints it: integer, %.9g float, or the text itself.
std::string FormatValue(const Value& v);

// Another connection holds the lock (or this one's other statement does).
bool IsBusy(int rc);
// A write that fails so says the table will not take the store's rows (a constraint, a column of another
// type, a view, a trigger), not that the disk, the folder or another connection refuses it.
bool RefusedByTable(int rc);
// SQLite's message for `rc` (the connection's own when there is one), with the code.
std::string Message(sqlite3* db, int rc);

// Runs one statement to its end; the first row's first column, if any, goes to `firstColumn`.
int Run(sqlite3* db, const char* sql, std::string* firstColumn = nullptr);
// Steps a prepared statement that returns no row (BEGIN, COMMIT, ROLLBACK) and makes it ready again.
int Step(sqlite3_stmt* stmt);

// A path as a file: URI (for opening read-only with URI parameters).
std::string FileUri(const std::string& path);

// Binds text without copying it: `text` must outlive the statement's step.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text);
// A float as REAL, which reads back bit for bit once narrowed again, except a NaN, which SQLite cannot hold
// as REAL: that keeps its four bytes in a BLOB.
int BindValue(sqlite3_stmt* stmt, int index, const Value& v);

// Column `col` of `row` as the store writes a value of `kind`: an INTEGER within int32, a REAL (or a float's
// four bytes), a TEXT. Nothing when it is not, or the kind is none.
std::optional<Value> DecodeStored(int kind, sqlite3_stmt* row, int col);
// Column `col` of `row` read as a value of `kind`, however another program stored it: a number for a number
// (also as its text, and a whole REAL for an integer), text for text.
std::optional<Value> ReadAs(KeyValueStore::Kind kind, sqlite3_stmt* row, int col);

// The whole of `text` as a number; nothing when any of it is not.
template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return v;
}

}  // namespace vorlune::store
