/*
 * Carries values between the variant and SQLite: KindOf and BindValue supply what a row stores,
 * and DecodeStored turns the row back by the kind stored beside it. DecodeStored accepts just the
 * storage classes BindValue produces, while ReadAs is given the kind by its caller and also
 * converts between numbers and their text. The functions keep no state between calls; statements
 * and connections belong to the caller.
 */
#include "platform/store/sql.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/headless.h"

namespace vorlune::store {

// The variant's index is cast straight to the enum, so reordering either one changes the meaning
// of rows already stored.
KeyValueStore::Kind KindOf(const Value& v) {
  return static_cast<KeyValueStore::Kind>(v.index());
}

std::string FormatValue(const Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&v)) return FormatFloat(*f);
  return std::get<std::string>(v);
}

// Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xFF is 5, SQLITE_BUSY.
bool IsBusy(int rc) {
  return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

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

// A connection's message describes its latest failed call, so ask before using it again; with a
// null connection the text comes from the code alone.
std::string Message(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Success is SQLITE_OK here, whereas Step returns SQLITE_DONE. With no row, `firstColumn` keeps
// what it held; a NULL column sets it to "".
int Run(sqlite3* db, const char* sql, std::string* firstColumn) {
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

int Step(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  // The reset ends the execution, so the statement can be stepped again even after a failure; the
  // result was taken beforehand.
  sqlite3_reset(stmt);
  return rc;
}

std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    // Left bare, '?' would start the URI's parameters, '#' its fragment and '%' an escape. "a?b"
    // becomes "file:a%3Fb".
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

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // An empty view may have no data pointer, which SQLite would bind as NULL rather than as "".
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

int BindValue(sqlite3_stmt* stmt, int index, const Value& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return sqlite3_bind_int(stmt, index, *i);
  if (const auto* f = std::get_if<float>(&v)) {
    // SQLITE_TRANSIENT makes SQLite copy the four bytes, unlike the text below, which must stay
    // alive until the step.
    return std::isnan(*f) ? sqlite3_bind_blob(stmt, index, f, sizeof *f, SQLITE_TRANSIENT)
                          : sqlite3_bind_double(stmt, index, static_cast<double>(*f));
  }
  return BindText(stmt, index, std::get<std::string>(v));
}

std::optional<Value> DecodeStored(int kind, sqlite3_stmt* row, int col) {
  const int type = sqlite3_column_type(row, col);
  switch (static_cast<KeyValueStore::Kind>(kind)) {
    case KeyValueStore::Kind::Int:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, col);
        // Checked in 64 bits before narrowing: 2147483648 reads as nothing instead of wrapping to
        // a negative number.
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
        // The byte count, not a terminator, sets the length, so text with embedded NULs comes back
        // whole.
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
      }
      break;
  }
  return std::nullopt;
}

std::optional<Value> ReadAs(KeyValueStore::Kind kind, sqlite3_stmt* row, int col) {
  using Kind = KeyValueStore::Kind;
  const int type = sqlite3_column_type(row, col);
  const auto text = [&] {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
    // The view points into SQLite's own buffer and lasts only until the row is stepped or reset.
    return std::string_view(t != nullptr ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
  };
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  switch (kind) {
    case Kind::Int:
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(row, col);
        // A double holds every int32 exactly, so 3.0 gives 3 and 3.5 gives nothing; the range test
        // comes before the cast, which is undefined outside it.
        if (v >= kMin && v <= kMax && v == std::trunc(v)) return static_cast<std::int32_t>(v);
      } else if (type == SQLITE_TEXT) {
        // The whole text must parse: "12" gives 12, but "12.0" stops at the point and gives
        // nothing.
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

}  // namespace vorlune::store
