/*
 * Turns service calls and scene notifications into text lines in one Trace, and keeps store values
 * in a typed map. HeadlessPlatform and TraceObserver format their arguments and pass them to
 * Trace::Add, which stamps each line, hands it on and may keep it. A store write through
 * TracingStore reaches the inner store first and is then traced, while reads leave no line. Attach
 * should come before the first traced call, since lines are stamped 0.000 until a clock is set.
 */
#include "platform/headless.h"

#include <cstdio>

namespace vorlune {

// At game time 1.5, kind "vibrate" with fields "40" gives "1.500 vibrate 40"; with empty fields
// the line ends after the kind, without a trailing space.
void Trace::Add(std::string_view kind, std::string_view fields) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", clock_ ? clock_() : 0.0);
  std::string line = time;
  line += ' ';
  line += kind;
  if (!fields.empty()) {
    line += ' ';
    line += fields;
  }
  // The callback must run before the move below, which gives up the line's contents. It gets the
  // line even when keeping is off.
  if (onLine) onLine(line);
  if (keep_) lines_.push_back(std::move(line));
}

// Searches the whole line, time stamp and kind included, so an empty text matches every kept line.
// The result holds copies that outlive Clear.
std::vector<std::string> Trace::Matching(std::string_view text) const {
  std::vector<std::string> out;
  for (const auto& l : lines_) {
    if (l.find(text) != std::string::npos) out.push_back(l);
  }
  return out;
}

// Escaping the newline keeps a text on one trace line. Other control characters, such as tabs,
// pass through unchanged.
std::string Trace::Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

std::string FormatFloat(float value) {
  char buf[32];
  // Nine significant digits are enough to read the same float back; 0.1f prints as 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return buf;
}

std::string FormatStoreValue(const KeyValueStore::Entry& entry) {
  return entry.kind == KeyValueStore::Kind::Text ? Trace::Quote(entry.value) : entry.value;
}

// --- MemoryStore ---

std::int32_t MemoryStore::GetInt(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // A value stored under another type counts as absent: after SetInt, GetFloat on that key returns
  // the fallback and converts nothing.
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : fallback;
}

float MemoryStore::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string MemoryStore::GetText(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

void MemoryStore::SetInt(std::string_view key, std::int32_t value) {
  // Replaces the stored type along with the value, so the last setter decides which getter finds
  // the key.
  values_.insert_or_assign(std::string(key), value);
}
void MemoryStore::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), value);
}
void MemoryStore::SetText(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

bool MemoryStore::Has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

// Entries come out in key order, as the map sorts them. Text is left unquoted here;
// FormatStoreValue quotes it for printing.
std::vector<KeyValueStore::Entry> MemoryStore::Entries() const {
  std::vector<Entry> out;
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      out.push_back({key, Kind::Int, std::to_string(*i)});
    } else if (const auto* f = std::get_if<float>(&value)) {
      out.push_back({key, Kind::Float, FormatFloat(*f)});
    } else {
      out.push_back({key, Kind::Text, std::get<std::string>(value)});
    }
  }
  return out;
}

// --- TracingStore ---

void TracingStore::SetInt(std::string_view key, std::int32_t value) {
  inner_->SetInt(key, value);
  trace_->Add("store", std::string(key) + " " + std::to_string(value));
}

void TracingStore::SetFloat(std::string_view key, float value) {
  inner_->SetFloat(key, value);
  trace_->Add("store", std::string(key) + " " + FormatFloat(value));
}

void TracingStore::SetText(std::string_view key, std::string_view value) {
  inner_->SetText(key, value);
  trace_->Add("store", std::string(key) + " " + Trace::Quote(value));
}

// --- HeadlessPlatform ---

HeadlessPlatform::HeadlessPlatform()
    : ownStore_(std::make_unique<MemoryStore>()), tracingStore_(*ownStore_, trace) {}

// ownStore_ stays null here, and only a pointer to the given store is held, so the caller must
// keep that store alive.
HeadlessPlatform::HeadlessPlatform(KeyValueStore& store) : tracingStore_(store, trace) {}

void HeadlessPlatform::Attach(const Scene& scene) {
  // The clock captures the scene by reference, so the scene must outlive every later trace line.
  trace.SetClock([&scene] { return scene.Time(); });
}

void HeadlessPlatform::Play(std::shared_ptr<const AudioClip> clip, float volume) {
  char fields[96];
  // A non-negative toneKey selects the tone form: key, sample count and wave, without the volume.
  // Other clips are traced by name and volume, as in "click 0.50".
  if (clip->toneKey >= 0) {
    std::snprintf(fields, sizeof fields, "%d %zu %d", clip->toneKey, clip->samples.size(), clip->toneWave);
    trace.Add("tone", fields);
  } else {
    std::snprintf(fields, sizeof fields, " %.2f", static_cast<double>(volume));
    trace.Add("clip", clip->name + fields);
  }
  constexpr std::size_t kHistory = 64;
  // Dropping the oldest clip before adding keeps the history at 64 and releases this reference to
  // its samples.
  if (played.size() == kHistory) played.erase(played.begin());
  played.push_back(std::move(clip));
}

void HeadlessPlatform::Vibrate(int milliseconds, int /*amplitude*/, bool /*cancelRunning*/) {
  trace.Add("vibrate", std::to_string(milliseconds));
}

void HeadlessPlatform::Info(std::string_view line) {
  trace.Add("console", "info " + Trace::Quote(line));
}
void HeadlessPlatform::Error(std::string_view line) {
  trace.Add("console", "error " + Trace::Quote(line));
}

void HeadlessPlatform::Quit() {
  // Only records the request and returns; the caller carries on running.
  quitRequested = true;
  trace.Add("quit");
}

// --- TraceObserver ---

void TraceObserver::OnActiveChanged(const Element& element, bool active) {
  trace_->Add(active ? "show" : "hide", element.Name());
}

void TraceObserver::OnTextChanged(const Element& element, const std::string& text) {
  trace_->Add("text", element.Name() + " " + Trace::Quote(text));
}

void TraceObserver::OnColourChanged(const Element& element, const Colour& colour) {
  trace_->Add("colour", element.Name() + " " + ToHexRgba(colour));
}

void TraceObserver::OnEventRaised(std::string_view name, const std::string& argument) {
  std::string fields(name);
  // The argument is added as it is, without quotes, unlike the texts of other lines.
  if (!argument.empty()) fields += " " + argument;
  trace_->Add("event", fields);
}

void TraceObserver::OnDiagnostic(std::string_view line) {
  trace_->Add("diag", Trace::Quote(line));
}

}  // namespace vorlune
