// The platform services that the game core calls. Each has a headless implementation (headless.h) that
// records what it is asked, and a desktop implementation in the SDL front end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlune {

// A mono clip of float samples. Key tones also carry the key and wave style they were rendered for, so logs
// and traces can name them.
struct AudioClip {
  std::string name;
  std::vector<float> samples;
  int sampleRate = 44100;
  int toneKey = -1;
  int toneWave = -1;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Plays the clip once, from its start, on a voice of its own; the voice ends with the clip.
  virtual void Play(std::shared_ptr<const AudioClip> clip, float volume) = 0;
};

class Haptics {
 public:
  virtual ~Haptics() = default;
  // One vibration; amplitude 1..255, or -1 for full strength.
  virtual void Vibrate(int milliseconds, int amplitude, bool cancelRunning) = 0;
};

class ConsoleLog {
 public:
  virtual ~ConsoleLog() = default;
  virtual void Info(std::string_view line) = 0;
  virtual void Error(std::string_view line) = 0;
};

class AppInfo {
 public:
  virtual ~AppInfo() = default;
  virtual std::string Version() const = 0;
  virtual void Quit() = 0;
  // The system language as an ISO 639 code ("en", "de"), or nothing when it cannot be read.
  virtual std::optional<std::string> DeviceLanguage() const = 0;
  // The folder that holds the store's file, with a trailing slash; empty while the store is kept in memory.
  virtual std::string DataFolder() const { return {}; }
  // Whether the platform offers to install the game now (a browser that can add it to the home screen), and
  // the offer made.
  virtual bool CanInstall() const { return false; }
  virtual void Install() {}

  // An ISO 639 code from a locale's or a language tag's language part ("en", "EN_us", "de-DE" -> "en", "en",
  // "de"); nothing for an empty, "C" or "POSIX" locale or anything that is not two or three letters.
  static std::optional<std::string> LanguageCode(std::string_view language) {
    std::string code;
    for (const char c : language) {
      if (c == '_' || c == '-' || c == '.' || c == '@') break;
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
      code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (code.size() < 2 || code.size() > 3) return std::nullopt;  // also "C"
    return code;
  }
};

// A persistent store of int32, float32 and text values under text keys. Every read names the default that is
// returned when the key is absent (or holds another kind of value).
class KeyValueStore {
 public:
  enum class Kind : std::uint8_t { Int = 0, Float = 1, Text = 2 };
  struct Entry {
    std::string key;
    Kind kind;
    std::string value;  // the value as the trace prints it: integer, %.9g float, or raw text
  };
  // A key a program stores and the kind of value it holds. A record is only ever raised (a high score, a flag
  // once earned): where a store brings several copies of its entries together, a record keeps its highest
  // value.
  struct StoredKey {
    std::string key;
    Kind kind;
    bool record = false;
  };
  using Schema = std::vector<StoredKey>;

  virtual ~KeyValueStore() = default;
  virtual std::int32_t GetInt(std::string_view key, std::int32_t fallback) const = 0;
  virtual float GetFloat(std::string_view key, float fallback) const = 0;
  virtual std::string GetText(std::string_view key, std::string_view fallback) const = 0;
  virtual void SetInt(std::string_view key, std::int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetText(std::string_view key, std::string_view value) = 0;
  virtual bool Has(std::string_view key) const = 0;
  // Every entry, ordered by key.
  virtual std::vector<Entry> Entries() const = 0;

  // The writes made between BeginBatch() and its EndBatch() land together: after a crash or a kill the store
  // holds all of them or none. Pairs nest; the outermost pair decides. A store whose every write lands whole
  // on its own has nothing to do.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}

  // Holds the writes of its scope together.
  class Batch {
   public:
    explicit Batch(KeyValueStore& store) : store_(&store) { store_->BeginBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { store_->EndBatch(); }

   private:
    KeyValueStore* store_;
  };
};

// What a scene reaches the platform through.
struct Platform {
  AudioDevice& audio;
  Haptics& haptics;
  ConsoleLog& console;
  AppInfo& app;
  KeyValueStore& store;
};

}  // namespace vorlune
