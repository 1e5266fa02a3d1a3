// Headless platform services: they record what the game asks of them as trace lines, so tests and the
// headless runner can see it. The trace format is the runner's: `<time> <kind> <fields>`, time as game time
// with three decimals, texts in double quotes with \", \\ and \n escaped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/scene.h"
#include "platform/services.h"

namespace vorlune {

class Trace {
 public:
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  void Add(std::string_view kind, std::string_view fields = {});

  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Lines containing the text, in order.
  std::vector<std::string> Matching(std::string_view text) const;
  // Keeps no lines, only hands them on (for long runs).
  void SetKeepLines(bool keep) { keep_ = keep; }

  // Every line as it is added.
  std::function<void(const std::string&)> onLine;

  static std::string Quote(std::string_view text);

 private:
  std::function<double()> clock_;
  std::vector<std::string> lines_;
  bool keep_ = true;
};

// A key-value store in memory.
class MemoryStore : public KeyValueStore {
 public:
  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const override;
  float GetFloat(std::string_view key, float fallback) const override;
  std::string GetText(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetText(std::string_view key, std::string_view value) override;
  bool Has(std::string_view key) const override;
  std::vector<Entry> Entries() const override;

 private:
  std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>> values_;
};

// Formats a store value as the trace and `dump store` print it.
std::string FormatStoreValue(const KeyValueStore::Entry& entry);
std::string FormatFloat(float value);

// Passes everything to another store and traces each write.
class TracingStore : public KeyValueStore {
 public:
  TracingStore(KeyValueStore& inner, Trace& trace) : inner_(&inner), trace_(&trace) {}
  void SetInner(KeyValueStore& inner) { inner_ = &inner; }
  KeyValueStore& Inner() const { return *inner_; }

  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const override {
    return inner_->GetInt(key, fallback);
  }
  float GetFloat(std::string_view key, float fallback) const override {
    return inner_->GetFloat(key, fallback);
  }
  std::string GetText(std::string_view key, std::string_view fallback) const override {
    return inner_->GetText(key, fallback);
  }
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetText(std::string_view key, std::string_view value) override;
  bool Has(std::string_view key) const override { return inner_->Has(key); }
  std::vector<Entry> Entries() const override { return inner_->Entries(); }
  void BeginBatch() override { inner_->BeginBatch(); }
  void EndBatch() override { inner_->EndBatch(); }

 private:
  KeyValueStore* inner_;
  Trace* trace_;
};

// Every headless service in one bundle. The store is a memory store unless another one is handed in.
class HeadlessPlatform : public AudioDevice, public Haptics, public ConsoleLog, public AppInfo {
 public:
  HeadlessPlatform();
  explicit HeadlessPlatform(KeyValueStore& store);
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  Platform Services() { return Platform{*this, *this, *this, *this, tracingStore_}; }
  // Trace lines get the scene's game time.
  void Attach(const Scene& scene);

  void Play(std::shared_ptr<const AudioClip> clip, float volume) override;
  void Vibrate(int milliseconds, int amplitude, bool cancelRunning) override;
  void Info(std::string_view line) override;
  void Error(std::string_view line) override;
  std::string Version() const override { return version; }
  void Quit() override;
  std::optional<std::string> DeviceLanguage() const override { return deviceLanguage; }
  std::string DataFolder() const override { return dataFolder; }

  KeyValueStore& Store() { return tracingStore_; }
  // The store behind the trace: writes here are not traced (for presets).
  KeyValueStore& UntracedStore() { return tracingStore_.Inner(); }
  // Puts another store behind the traced one (for instance a store file opened after the console exists).
  void UseStore(KeyValueStore& store) { tracingStore_.SetInner(store); }

  Trace trace;
  std::string version = "0.1.0";
  std::optional<std::string> deviceLanguage = "en";
  std::string dataFolder;  // empty: the store is in memory
  bool quitRequested = false;
  // The last clips played, newest last (a short history, for tests that look at samples).
  std::vector<std::shared_ptr<const AudioClip>> played;

 private:
  std::unique_ptr<MemoryStore> ownStore_;
  TracingStore tracingStore_;
};

// Traces what the game does to the screen: show, hide, text, colour, event and diag lines.
class TraceObserver : public SceneObserver {
 public:
  explicit TraceObserver(Trace& trace) : trace_(&trace) {}
  void OnActiveChanged(const Element& element, bool active) override;
  void OnTextChanged(const Element& element, const std::string& text) override;
  void OnColourChanged(const Element& element, const Colour& colour) override;
  void OnEventRaised(std::string_view name, const std::string& argument) override;
  void OnDiagnostic(std::string_view line) override;

 private:
  Trace* trace_;
};

}  // namespace vorlune
