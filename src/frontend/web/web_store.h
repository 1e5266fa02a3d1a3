// The store of the browser game: every entry lives in the page's storage (localStorage) as one item, its
// kind in its first letter ("i" a 32-bit integer, "f" a float, "t" a text) and its value after it.
//
// Reads come from a copy in memory, made from the items when the page starts; each write goes to the storage
// before it returns. When the storage refuses a write (full, or not there at all), the game goes on with the
// value in memory and says so once on the console. An item that cannot be read as an entry (written by hand,
// or cut short) is said once and reads as absent; it stays in the storage until the game writes that key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/services.h"

namespace vorlune {

// Where the items are written: the page's storage, or a test's fake.
class ItemStorage {
 public:
  virtual ~ItemStorage() = default;
  // Stores the item; false when the storage refused it.
  virtual bool Write(std::string_view key, std::string_view item) = 0;
};

class WebStore final : public KeyValueStore {
 public:
  WebStore(ItemStorage& storage, ConsoleLog& console) : storage_(&storage), console_(&console) {}

  // An item found in the storage when the page started.
  void Load(std::string_view key, std::string_view item);
  // The storage could not be read at all: the game starts from the defaults and keeps to memory.
  void StorageMissing(std::string_view why);

  // The item that stands for an entry, and the entry an item stands for (false: it is none).
  static std::string Encode(Kind kind, std::string_view value);
  static bool Decode(std::string_view item, Kind& kind, std::string& value);

  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const override;
  float GetFloat(std::string_view key, float fallback) const override;
  std::string GetText(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetText(std::string_view key, std::string_view value) override;
  bool Has(std::string_view key) const override { return memory_.Has(key); }
  std::vector<Entry> Entries() const override { return memory_.Entries(); }

  // Whether writes still reach the storage.
  bool Persisting() const { return persisting_; }

 private:
  void Persist(std::string_view key, Kind kind, std::string_view value);

  ItemStorage* storage_;
  ConsoleLog* console_;
  MemoryStore memory_;
  bool persisting_ = true;
};

}  // namespace vorlune
