/*
 * Keeps the game's entries in memory and mirrors each change to the page's storage as a tagged
 * string. Load fills the memory directly, so starting up writes nothing back. The setters change
 * the memory first and then call Persist. StorageMissing and a refused write both clear
 * persisting_, which nothing here sets again, so later changes stay in memory and the loss is
 * reported once.
 */
#include "frontend/web/web_store.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorlune {

namespace {

// The whole text must be a number that fits: "12x" and "2147483648" both fail, and out is then
// left as it was.
bool ParseInt(const std::string& text, std::int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would be
  // taken for its own.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // Too large a number such as "1e50" comes back infinite and is refused here, as are "inf" and
  // "nan".
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

std::string WebStore::Encode(Kind kind, std::string_view value) {
  const char tag = kind == Kind::Int ? 'i' : kind == Kind::Float ? 'f' : 't';
  std::string item(1, tag);
  item += value;
  return item;
}

// "i12" gives Int and "12", and a lone "t" is a valid empty text, but a lone "i" or "f" fails.
// kind and value may already be changed when the result is false.
bool WebStore::Decode(std::string_view item, Kind& kind, std::string& value) {
  if (item.empty()) return false;
  value.assign(item.substr(1));
  switch (item.front()) {
    case 'i': {
      std::int32_t i = 0;
      kind = Kind::Int;
      return ParseInt(value, i);
    }
    case 'f': {
      float f = 0;
      kind = Kind::Float;
      return ParseFloat(value, f);
    }
    case 't':
      kind = Kind::Text;
      return true;
    default:
      return false;
  }
}

void WebStore::Load(std::string_view key, std::string_view item) {
  Kind kind{};
  std::string value;
  if (!Decode(item, kind, value)) {
    console_->Error("stored value of " + std::string(key) + " cannot be read: its default is used");
    return;
  }
  if (kind == Kind::Int) {
    std::int32_t i = 0;
    // Decode has already parsed this same value, so the result needs no second check.
    ParseInt(value, i);
    memory_.SetInt(key, i);
  } else if (kind == Kind::Float) {
    float f = 0;
    ParseFloat(value, f);
    memory_.SetFloat(key, f);
  } else {
    memory_.SetText(key, value);
  }
}

void WebStore::StorageMissing(std::string_view why) {
  if (!persisting_) return;
  persisting_ = false;
  console_->Error("no storage (" + std::string(why) + "): settings and records are kept for this visit only");
}

std::int32_t WebStore::GetInt(std::string_view key, std::int32_t fallback) const {
  return memory_.GetInt(key, fallback);
}
float WebStore::GetFloat(std::string_view key, float fallback) const {
  return memory_.GetFloat(key, fallback);
}
std::string WebStore::GetText(std::string_view key, std::string_view fallback) const {
  return memory_.GetText(key, fallback);
}

void WebStore::SetInt(std::string_view key, std::int32_t value) {
  memory_.SetInt(key, value);
  // The memory already holds the value, so it can be read back even if the storage refuses it.
  Persist(key, Kind::Int, std::to_string(value));
}
void WebStore::SetFloat(std::string_view key, float value) {
  memory_.SetFloat(key, value);
  Persist(key, Kind::Float, FormatFloat(value));
}
void WebStore::SetText(std::string_view key, std::string_view value) {
  memory_.SetText(key, value);
  Persist(key, Kind::Text, value);
}

void WebStore::Persist(std::string_view key, Kind kind, std::string_view value) {
  if (!persisting_) return;
  if (storage_->Write(key, Encode(kind, value))) return;
  // After one refusal no further write is tried, even a smaller one that might fit.
  persisting_ = false;
  console_->Error(
      "the storage refused a write (full or blocked): settings and records are kept for this visit only");
}

}  // namespace vorlune
