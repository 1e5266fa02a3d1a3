#include "sim/runner.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_manager.h"
#include "platform/colour_picker.h"
#include "platform/components.h"
#include "platform/screen_geometry.h"
#ifdef VORLUNE_HAS_SQLITE_STORE
#include "platform/store/sqlite_store.h"
#endif
#include "prefs/player_preferences.h"
#include "screens/layout.h"
#include "screens/player_input.h"

namespace vorlune {

namespace {

// The one definition of whitespace between words, for the word split, the rest of a line and comments.
constexpr const char* kSpace = " \t\r\v\f";
bool IsSpace(char c) {
  return c != '\0' && std::strchr(kSpace, c) != nullptr;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(kSpace);
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// Longest stretch of game time one `wait` or `until` may cover: a day.
constexpr double kMaxSeconds = 86400.0;

// Whether `text` is a decimal number as std::from_chars reads one in the general format: an optional '-',
// digits with an optional '.', and an optional exponent; "inf" and "nan" are not finite and so never wanted.
bool IsDecimalText(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
      ++at;
    return at - from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// A decimal number, read whole (no sign '+', no hexadecimal, nothing after it), finite and in [lo, hi]. The
// text is checked first and then read by strtod, which rounds as from_chars does (and exists on every target,
// where from_chars for floating point does not).
std::optional<double> Decimal(const std::string& text, double lo, double hi) {
  if (!IsDecimalText(text)) return std::nullopt;
  errno = 0;
  char* stop = nullptr;
  const double v = std::strtod(text.c_str(), &stop);
  // Too small to be told from zero (too large is not finite); `stop` guards a locale that reads '.'
  // otherwise.
  const bool underflow = errno == ERANGE && v == 0.0;
  if (underflow || stop != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi)
    return std::nullopt;
  return v;
}

// A whole number in decimal digits, read whole and in [lo, hi].
template <typename T>
std::optional<T> Whole(const std::string& text, T lo, T hi) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, v);
  if (error != std::errc() || stop != end || v < lo || v > hi) return std::nullopt;
  return v;
}

// The text between a leading and a trailing double quote, escaped as the trace escapes it (\" \\ \n); the
// text as it stands when it is not quoted so.
std::string Unquoted(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FormatNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// The value that a word names in a table of words and their values, if it names one.
template <typename T, std::size_t N>
std::optional<T> ValueNamed(const std::string& word, const std::pair<const char*, T> (&table)[N]) {
  for (const auto& [name, value] : table) {
    if (word == name) return value;
  }
  return std::nullopt;
}

// The words from `from` on, one space between each ("" when there are none).
std::string JoinedFrom(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i)
    text += (i == from ? "" : " ") + words[i];
  return text;
}

// The fields of the game controller that `set` may change, with the values the game can use.
struct Field {
  const char* name;
  int GameManager::*member;
  int lo, hi;
};
constexpr Field kFields[] = {
    {"gameMode", &GameManager::gameMode, GameManager::Classic, GameManager::Speed},
    {"playersQty", &GameManager::playersQty, 1, 4},
    {"thisShiftMode", &GameManager::thisShiftMode, 1, 3},
    // Rounds completed + 1; far below where adding rounds could overflow.
    {"thisSequenceStep", &GameManager::thisSequenceStep, 1, 1000000},
};

}  // namespace

Runner::Result Runner::Bad(std::string what) {
  return Failure{2, std::move(what)};
}

std::string Runner::Line::After(std::size_t index) const {
  return index < ends.size() ? Trim(text.substr(ends[index])) : std::string();
}

// name, arguments (least, most), when, handler, usage
const Runner::Command Runner::kCommands[] = {
    {"seed", 1, 1, When::Any, &Runner::Seed, "seed N (0 to 18446744073709551615)"},
    {"frame-rate", 1, 1, When::Any, &Runner::FrameRate, "frame-rate HZ (1 to 100000)"},
    {"start", 0, 0, When::Any, &Runner::Start, "start"},
    {"store-int", 2, 2, When::BeforeStart, &Runner::StoreValue, "store-int KEY N"},
    {"store-float", 2, 2, When::BeforeStart, &Runner::StoreValue, "store-float KEY X"},
    {"store-text", 2, SIZE_MAX, When::BeforeStart, &Runner::StoreValue, "store-text KEY TEXT"},
    {"gps", 1, 2, When::Any, &Runner::Backend,
     "gps sign-in success|error|cancel|refuse, gps reports succeed|fail|refuse, gps screens open|refuse|own"},
    {"ads", 1, SIZE_MAX, When::Any, &Runner::Backend,
     "ads load succeed, ads load fail TEXT, ads ready yes|no, ads close, ads fail-open TEXT"},
    {"analytics", 2, 2, When::Any, &Runner::Backend,
     "analytics dependencies STATUS, analytics log-event succeed|fail"},
    {"device-language", 1, 1, When::Any, &Runner::DeviceLanguage, "device-language CODE|fail"},
    {"wait", 1, 1, When::AfterStart, &Runner::Wait, "wait SECONDS (0 to 86400)"},
    {"until", 1, SIZE_MAX, When::AfterStart, &Runner::Until, "until TEXT [SECONDS]"},
    {"frame", 1, 1, When::AfterStart, &Runner::Frame, "frame SECONDS (0 to 3600)"},
    {"pointer", 1, 4, When::AfterStart, &Runner::PlayerEvent,
     "pointer down|move|up ID X Y, pointer cancel [ID]"},
    {"key", 2, 2, When::AfterStart, &Runner::PlayerEvent, "key down|up KEY"},
    {"background", 0, 0, When::AfterStart, &Runner::PlayerEvent, "background"},
    {"foreground", 0, 0, When::AfterStart, &Runner::PlayerEvent, "foreground"},
    {"orientation", 1, 1, When::AfterStart, &Runner::PlayerEvent, "orientation portrait|landscape"},
    {"tap", 1, 1, When::AfterStart, &Runner::Centre, "tap center"},
    {"release", 1, 1, When::AfterStart, &Runner::Centre, "release center"},
    {"press", 1, 1, When::AfterStart, &Runner::Press, "press 0|1|2|3|expected|wrong|awaited"},
    {"call", 1, 2, When::AfterStart, &Runner::Call, "call OPERATION [ARGUMENT]"},
    {"set", 2, 2, When::AfterStart, &Runner::Set,
     "set gameMode 0-5 | playersQty 1-4 | thisShiftMode 1-3 | thisSequenceStep 1-1000000"},
    {"slider", 2, 2, When::AfterStart, &Runner::MoveSlider, "slider NAME VALUE"},
    {"toggle", 2, 2, When::AfterStart, &Runner::SwitchToggle, "toggle NAME on|off"},
    {"colour-dialog", 1, 2, When::AfterStart, &Runner::ColourDialog,
     "colour-dialog edit RRGGBBAA | done | cancel"},
    {"show", 1, 1, When::AfterStart, &Runner::ShowOrHide, "show NAME"},
    {"hide", 1, 1, When::AfterStart, &Runner::ShowOrHide, "hide NAME"},
    {"dump", 1, 2, When::AfterStart, &Runner::Dump, "dump state | store | log | element NAME | place NAME"},
};

Runner::Runner(std::ostream& out, std::ostream& err, std::string resourceDir, std::string storePath,
               long long frameLimit)
    : out_(out),
      err_(err),
      storePath_(std::move(storePath)),
      resourceDir_(std::move(resourceDir)),
      frameLimit_(frameLimit) {
  platform_.trace.onLine = [this](const std::string& line) {
    out_ << line << '\n';
    Watch(line);
  };
  platform_.trace.SetKeepLines(false);
#ifdef VORLUNE_HAS_SQLITE_STORE
  if (!storePath_.empty()) {
    fileStore_ = std::make_unique<SqliteStore>(storePath_, platform_, PlayerPreferences::StoredKeys());
    platform_.UseStore(*fileStore_);
  }
#endif
}

Runner::~Runner() {
  // The scene goes first (after what arranges it): its components still use the store and the trace while
  // they shut down.
  input_.reset();
  scene_.reset();
#ifdef VORLUNE_HAS_SQLITE_STORE
  if (fileStore_ != nullptr) fileStore_->SetFrameClock(nullptr);
#endif
}

int Runner::Run(std::istream& script) {
  std::string text;
  int lineNo = 0;
  while (std::getline(script, text)) {
    ++lineNo;
    Line line;
    // A '#' at the start of a word starts a comment; inside a word it belongs to it (copies are named "x#1").
    for (std::size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#', hash + 1)) {
      if (hash == 0 || IsSpace(text[hash - 1])) {
        text.erase(hash);
        break;
      }
    }
    for (std::size_t at = text.find_first_not_of(kSpace); at != std::string::npos;
         at = text.find_first_not_of(kSpace, at)) {
      const std::size_t end = std::min(text.find_first_of(kSpace, at), text.size());
      line.words.push_back(text.substr(at, end - at));
      line.ends.push_back(end);
      at = end;
    }
    if (line.words.empty()) continue;
    line.text = std::move(text);
    const Result failure = Execute(line);
    if (failure) {
      err_ << "line " << lineNo << ": " << failure->message << '\n';
      out_.flush();
      return failure->exitCode;
    }
  }
  out_.flush();
  return 0;
}

Runner::Result Runner::Execute(const Line& line) {
  const std::string& name = line.words[0];
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (line.Arguments() < command.minArguments || line.Arguments() > command.maxArguments)
      return Bad(std::string("usage: ") + command.usage);
    if (command.when == When::BeforeStart && scene_) return Bad(name + " presets the store before start");
    if (command.when == When::AfterStart && !scene_)
      return Bad("'" + name + "' needs the game to be started first");
    return (this->*command.run)(line);
  }
  return Bad("unknown command: " + (line.Arguments() == 0 ? name : name + " " + line.After(0)));
}

Runner::Result Runner::Seed(const Line& line) {
  const auto n = Whole<std::uint64_t>(line.words[1], 0, UINT64_MAX);
  if (!n) return Bad("seed wants a whole number 0 to 18446744073709551615");
  seed_ = *n;
  if (scene_) scene_->Rand().Seed(seed_);
  return std::nullopt;
}

Runner::Result Runner::FrameRate(const Line& line) {
  const auto hz = Decimal(line.words[1], 1.0, 100000.0);
  if (!hz) return Bad("frame-rate wants a rate in hertz, 1 to 100000");
  frameRate_ = *hz;
  return std::nullopt;
}

Runner::Result Runner::Start(const Line&) {
  if (scene_) return Bad("the game has already started");
  scene_ = std::make_unique<Scene>(platform_.Services(), seed_);
  platform_.Attach(*scene_);
#ifdef VORLUNE_HAS_SQLITE_STORE
  if (fileStore_ != nullptr)
    fileStore_->SetFrameClock([scene = scene_.get()] { return scene->FrameCount(); });
#endif
  observer_ = std::make_unique<TraceObserver>(platform_.trace);
  BuildLayout(*scene_, backends_.Backends(), resourceDir_);
  scene_->SetObserver(observer_.get());
  scene_->Load();
  input_ = std::make_unique<PlayerInput>(*scene_);
  return std::nullopt;
}

Runner::Result Runner::StoreValue(const Line& line) {
  const std::string& kind = line.words[0];
  const std::string& key = line.words[1];
  KeyValueStore& store = platform_.UntracedStore();
  if (kind == "store-text") {
    // The text is the rest of the line after the key, as it stands, or unescaped when it is quoted.
    store.SetText(key, Unquoted(line.After(1)));
  } else if (kind == "store-int") {
    const auto v = Whole<int>(line.words[2], INT_MIN, INT_MAX);
    if (!v) return Bad("store-int wants a whole number -2147483648 to 2147483647");
    store.SetInt(key, *v);
  } else {
    const auto v = Decimal(line.words[2], -FLT_MAX, FLT_MAX);
    if (!v) return Bad("store-float wants a number that a float holds");
    store.SetFloat(key, static_cast<float>(*v));
  }
  return std::nullopt;
}

Runner::Result Runner::DeviceLanguage(const Line& line) {
  if (line.words[1] == "fail") {
    platform_.deviceLanguage.reset();
  } else {
    platform_.deviceLanguage = line.words[1];
  }
  return std::nullopt;
}

Runner::Result Runner::Wait(const Line& line) {
  const auto s = Decimal(line.words[1], 0.0, kMaxSeconds);
  if (!s) return Bad("wait wants a number of seconds, 0 to 86400");
  const auto frames = static_cast<long long>(std::llround(*s * frameRate_));
  for (long long i = 0; i < frames; ++i) {
    if (auto failure = Step()) return failure;
  }
  return std::nullopt;
}

Runner::Result Runner::Frame(const Line& line) {
  // The time step read back exactly as a recording wrote it.
  const auto dt = Decimal(line.words[1], 0.0, 3600.0);
  if (!dt) return Bad("frame wants a time step in seconds, 0 to 3600");
  return Step(*dt);
}

Runner::Result Runner::PlayerEvent(const Line& line) {
  const auto event = FromScriptWords(line.words);
  if (!event)
    return Bad(
        "input knows: pointer down|move|up ID X Y, pointer cancel [ID], key down|up KEY, background, "
        "foreground, orientation portrait|landscape");
  input_->Post(*event);
  return std::nullopt;
}

Runner::Result Runner::Centre(const Line& line) {
  if (line.words[1] != "center") return Bad(line.words[0] + " knows only center");
  auto* control = Named("centerControl").Get<Control>();
  const bool tap = line.words[0] == "tap";
  // A tap: the pressed look shows; the release is told by `release center`.
  scene_->PostInput([control, tap] { tap ? control->Tap() : control->Release(); });
  return std::nullopt;
}

Runner::Result Runner::Press(const Line& line) {
  const std::string& which = line.words[1];
  int key = -1;
  if (which == "expected" || which == "wrong") {
    std::string whyNot;
    const auto expected = ExpectedFromFlashes(whyNot);
    if (!expected) return Bad("press " + which + ": " + whyNot);
    key = which == "expected" ? *expected : (*expected + 1) % 4;
  } else if (which == "awaited") {
    key = Game().AwaitedKey();
    if (key < 0) return Bad("press awaited: no key is awaited now");
  } else {
    const auto k = Whole<int>(which, 0, 3);
    if (!k) return Bad("press wants a key 0 to 3, 'expected', 'wrong' or 'awaited'");
    key = *k;
  }
  ++answered_;
  auto* control = Game().gameButtons[static_cast<std::size_t>(key)]->Get<Control>();
  scene_->PostInput([control] { control->Tap(); });
  return std::nullopt;
}

Runner::Result Runner::Call(const Line& line) {
  const std::string& operation = line.words[1];
  const bool anyArgument = line.Arguments() == 1;
  const std::string argument = anyArgument ? std::string() : line.words[2];
  for (Control* c : scene_->AllOfKind<Control>()) {
    if (c->Operation() == operation && (anyArgument || c->Argument() == argument)) {
      scene_->PostInput([c] { c->Invoke(); });
      return std::nullopt;
    }
  }
  for (Toggle* t : scene_->AllOfKind<Toggle>()) {
    if (t->operation == operation && (anyArgument || t->argument == argument)) {
      scene_->PostInput([t] { t->Choose(); });
      return std::nullopt;
    }
  }
  return Bad("no control is bound to " + operation + (anyArgument ? "" : " " + argument));
}

Runner::Result Runner::Set(const Line& line) {
  for (const Field& field : kFields) {
    if (line.words[1] != field.name) continue;
    const auto v = Whole<int>(line.words[2], field.lo, field.hi);
    if (!v) {
      return Bad("set " + line.words[1] + " wants a whole number " + std::to_string(field.lo) + " to " +
                 std::to_string(field.hi));
    }
    Game().*field.member = *v;
    return std::nullopt;
  }
  return Bad("set knows gameMode, playersQty, thisShiftMode and thisSequenceStep");
}

Runner::Result Runner::MoveSlider(const Line& line) {
  Element* e = scene_->FindByName(line.words[1]);
  Slider* slider = e != nullptr ? e->Get<Slider>() : nullptr;
  if (slider == nullptr) return Bad("no slider is named " + line.words[1]);
  const auto v = Decimal(line.words[2], -FLT_MAX, FLT_MAX);
  if (!v) return Bad("slider wants a value that a float holds");
  // As a finger would: it takes the knob, moves it and lets go; nothing moves while the slider is disabled
  // or not on screen.
  scene_->PostInput([slider, value = static_cast<float>(*v)] {
    if (!slider->Interactable() || !slider->IsActive()) return;
    slider->Hold();
    slider->SetValue(value);
    slider->LetGo();
  });
  return std::nullopt;
}

Runner::Result Runner::SwitchToggle(const Line& line) {
  Element* e = scene_->FindByName(line.words[1]);
  Toggle* toggle = e != nullptr ? e->Get<Toggle>() : nullptr;
  if (toggle == nullptr) return Bad("no toggle is named " + line.words[1]);
  if (line.words[2] != "on" && line.words[2] != "off") return Bad("toggle wants on or off");
  scene_->PostInput([toggle, on = line.words[2] == "on"] {
    if (toggle->Interactable() && toggle->IsActive()) toggle->SetOn(on);
  });
  return std::nullopt;
}

Runner::Result Runner::ShowOrHide(const Line& line) {
  Element* e = scene_->FindByName(line.words[1]);
  if (e == nullptr) return Bad("no element is named " + line.words[1]);
  const bool show = line.words[0] == "show";
  scene_->PostInput([e, show] { e->SetActive(show); });
  return std::nullopt;
}

Runner::Result Runner::Dump(const Line& line) {
  const std::string& what = line.words[1];
  const bool named = line.Arguments() == 2;
  if (what == "state" && !named) {
    DumpState();
  } else if (what == "store" && !named) {
    for (const auto& entry : platform_.Store().Entries()) {
      platform_.trace.Add("entry", entry.key + " " + FormatStoreValue(entry));
    }
  } else if (what == "log" && !named) {
    if (PlayerPreferences::Instance != nullptr) {
      platform_.trace.Add("log", Trace::Quote(PlayerPreferences::Instance->DebugLogEvents()));
    }
  } else if (what == "element" && named) {
    // An element's own active flag and its scale, or that it is not (or no longer) in the tree.
    const std::string& name = line.words[2];
    const Element* e = scene_->FindByName(name);
    platform_.trace.Add("element",
                        name + (e == nullptr ? std::string(" absent")
                                             : " active=" + std::string(e->ActiveSelf() ? "1" : "0") +
                                                   " scale=" + FormatNumber(e->scale)));
  } else if (what == "place" && named) {
    // Where an element is drawn on the logical screen of the window's shape (1080 x 1920, or 1920 x 1080 in
    // landscape): its centre and its size, every scale applied, whether it is shown or not (for tools that
    // point at it in a window, and the pointer commands).
    const std::string& name = line.words[2];
    const Element* e = scene_->FindByName(name);
    if (e == nullptr) return Bad("no element is named " + name);
    const ScreenBox box = BoxOnScreen(*e, input_->Arrangement().ScreenSize());
    platform_.trace.Add("place", name + " " + FormatNumber(box.centre.x) + " " + FormatNumber(box.centre.y) +
                                     " " + FormatNumber(2.0f * box.half.x) + " " +
                                     FormatNumber(2.0f * box.half.y));
  } else {
    return Bad("usage: dump state | store | log | element NAME | place NAME");
  }
  return std::nullopt;
}

Runner::Result Runner::Until(const Line& line) {
  std::string text = line.After(0);
  double limit = 60.0;
  const char* limitRange = "until: the limit must be a number of seconds, 0 to 86400";
  if (text.front() == '"') {
    // A quoted text, escaped as the trace escapes it: \" \\ \n.
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
    }
    if (i >= text.size()) return Bad("until: the quoted text has no closing quote");
    const std::string after = Trim(text.substr(i + 1));
    text = Unquoted(text.substr(0, i + 1));
    if (!after.empty()) {
      const auto s = Decimal(after, 0.0, kMaxSeconds);
      if (!s) return Bad(limitRange);
      limit = *s;
    }
  } else if (line.Arguments() > 1) {
    // A last word that is a number of seconds (not negative) is the limit, and must be one the runner takes.
    const std::string& last = line.words.back();
    if (Decimal(last, 0.0, HUGE_VAL)) {
      const auto s = Decimal(last, 0.0, kMaxSeconds);
      if (!s) return Bad(limitRange);
      limit = *s;
      text = Trim(line.text.substr(line.ends[0], line.ends[line.words.size() - 2] - line.ends[0]));
    }
  }
  if (text.empty()) return Bad("until wants a text to wait for");

  bool seen = false;
  auto previous = platform_.trace.onLine;
  platform_.trace.onLine = [&](const std::string& traced) {
    previous(traced);
    if (traced.find(text) != std::string::npos) seen = true;
  };
  Result failure;
  const auto frames = static_cast<long long>(std::llround(limit * frameRate_));
  for (long long i = 0; i < frames && !seen && !failure; ++i)
    failure = Step();
  platform_.trace.onLine = previous;
  if (failure) return failure;
  if (!seen)
    return Failure{
        3, "until: no line with \"" + text + "\" within " + FormatNumber(static_cast<float>(limit)) + " s"};
  return std::nullopt;
}

// service, sub-command (the line's second word), words after it (least, most), handler
const Runner::ServiceCommand Runner::kServiceCommands[] = {
    {"gps", "sign-in", 1, 1, &Runner::GpsSignIn},
    {"gps", "reports", 1, 1, &Runner::GpsReports},
    {"gps", "screens", 1, 1, &Runner::GpsScreens},
    {"ads", "load", 1, SIZE_MAX, &Runner::AdsLoad},
    {"ads", "ready", 1, 1, &Runner::AdsReady},
    {"ads", "close", 0, 0, &Runner::AdsClose},
    {"ads", "fail-open", 1, SIZE_MAX, &Runner::AdsFailOpen},
    {"analytics", "dependencies", 1, 1, &Runner::AnalyticsDependencies},
    {"analytics", "log-event", 1, 1, &Runner::AnalyticsLogEvent},
};

Runner::Result Runner::Backend(const Line& line) {
  // The command table gives every service's line a sub-command.
  const std::size_t after = line.Arguments() - 1;
  for (const ServiceCommand& command : kServiceCommands) {
    if (line.words[0] == command.service && line.words[1] == command.name && after >= command.minArguments &&
        after <= command.maxArguments)
      return (this->*command.run)(line);
  }
  return ServiceKnows(line);
}

Runner::Result Runner::ServiceKnows(const Line& line) {
  constexpr std::pair<std::string_view, const char*> kKnows[] = {
      {"gps",
       "gps knows: sign-in success|error|cancel|refuse, reports succeed|fail|refuse, screens "
       "open|refuse|own"},
      {"ads", "ads knows: load succeed, load fail TEXT, ready yes|no, close, fail-open TEXT"},
      {"analytics", "analytics knows: dependencies STATUS, log-event succeed|fail"},
  };
  for (const auto& [service, knows] : kKnows) {
    if (line.words[0] == service) return Bad(knows);
  }
  return Bad("unknown service: " + line.words[0]);
}

Runner::Result Runner::GpsSignIn(const Line& line) {
  constexpr std::pair<const char*, SignInStatus> kStatuses[] = {{"success", SignInStatus::Success},
                                                                {"error", SignInStatus::InternalError},
                                                                {"cancel", SignInStatus::Canceled}};
  const std::string& answer = line.words[2];
  const auto status = ValueNamed(answer, kStatuses);
  if (!status && answer != "refuse") return Bad("gps sign-in wants success, error, cancel or refuse");
  ScriptedGameServices& gps = backends_.gameServices;
  // A refused sign-in keeps the status that the next one answers with.
  if (status) gps.signInStatus = *status;
  gps.refuseSignIn = !status;
  return std::nullopt;
}

Runner::Result Runner::GpsReports(const Line& line) {
  const std::string& answer = line.words[2];
  if (answer != "succeed" && answer != "fail" && answer != "refuse") {
    return Bad("gps reports wants succeed, fail or refuse");
  }
  ScriptedGameServices& gps = backends_.gameServices;
  gps.refuseProgressReports = answer == "refuse";
  gps.reportsSucceed = answer == "succeed";
  return std::nullopt;
}

Runner::Result Runner::GpsScreens(const Line& line) {
  using Screens = ScriptedGameServices::Screens;
  constexpr std::pair<const char*, Screens> kScreens[] = {
      {"open", Screens::Open}, {"refuse", Screens::Refuse}, {"own", Screens::Own}};
  const auto screens = ValueNamed(line.words[2], kScreens);
  if (!screens) return ServiceKnows(line);
  backends_.gameServices.screens = *screens;
  return std::nullopt;
}

Runner::Result Runner::AdsLoad(const Line& line) {
  const std::string& outcome = line.words[2];
  if (outcome == "succeed" && line.Arguments() == 2) {
    backends_.ads.loadError.reset();
  } else if (outcome == "fail" && line.Arguments() > 2) {
    backends_.ads.loadError = JoinedFrom(line.words, 3);
  } else {
    return ServiceKnows(line);
  }
  return std::nullopt;
}

Runner::Result Runner::AdsReady(const Line& line) {
  const std::string& answer = line.words[2];
  if (answer != "yes" && answer != "no") return ServiceKnows(line);
  ScriptedAds& ads = backends_.ads;
  ads.loadedAdsCanShow = answer == "yes";
  for (const auto& ad : ads.Ads())
    ad->SetCanShow(ads.loadedAdsCanShow);
  return std::nullopt;
}

Runner::Result Runner::AdsClose(const Line&) {
  if (!scene_) return Bad("ads close needs the game to be started first");
  ScriptedAds& ads = backends_.ads;
  scene_->PostInput([&ads] { ads.CloseShownAd(); });
  return std::nullopt;
}

Runner::Result Runner::AdsFailOpen(const Line& line) {
  if (!scene_) return Bad("ads fail-open needs the game to be started first");
  ScriptedAds& ads = backends_.ads;
  scene_->PostInput([&ads, error = JoinedFrom(line.words, 2)] { ads.FailShownAd(error); });
  return std::nullopt;
}

Runner::Result Runner::AnalyticsDependencies(const Line& line) {
  const auto status = ParseDependencyStatus(line.words[2]);
  if (!status) return Bad("analytics dependencies wants a status such as Available or UnavailableOther");
  backends_.analytics.dependencyStatus = *status;
  return std::nullopt;
}

Runner::Result Runner::AnalyticsLogEvent(const Line& line) {
  const std::string& outcome = line.words[2];
  if (outcome != "succeed" && outcome != "fail") return ServiceKnows(line);
  backends_.analytics.failLogEvent = outcome == "fail";
  return std::nullopt;
}

Runner::Result Runner::ColourDialog(const Line& line) {
  const std::vector<std::string>& words = line.words;
  const std::string& what = words[1];
  const bool edit = what == "edit" && words.size() == 3;
  if (!edit && !((what == "done" || what == "cancel") && words.size() == 2))
    return Bad("colour-dialog knows: edit RRGGBBAA, done, cancel");
  Colour colour;
  if (edit && (words[2].size() != 8 || !ParseHtmlColour("#" + words[2], colour)))
    return Bad("colour-dialog edit wants eight hexadecimal digits RRGGBBAA");
  ColourPicker* open = nullptr;
  for (ColourPicker* picker : scene_->AllOfKind<ColourPicker>()) {
    if (picker->IsOpen()) open = picker;
  }
  if (open == nullptr) return Bad("no colour dialog is open");
  // As the player's finger would: through the dialog's sliders and controls, in the next input step.
  scene_->PostInput([open, what, colour] {
    if (what == "edit") {
      open->Edit(colour);
    } else if (what == "done") {
      open->Done();
    } else {
      open->Cancel();
    }
  });
  return std::nullopt;
}

Runner::Result Runner::Step(std::optional<double> dt_sec) {
  if (frameLimit_ > 0 && framesRun_ >= frameLimit_)
    return Bad("the script runs longer than its limit of " + std::to_string(frameLimit_) + " frames");
  ++framesRun_;
  scene_->Step(dt_sec.value_or(1.0 / frameRate_));
  // The store's log is copied back in frames outside a game, as the app does.
#ifdef VORLUNE_HAS_SQLITE_STORE
  if (fileStore_ != nullptr && fileStore_->CheckpointDue())
    fileStore_->CheckpointWhenIdle(NoGameRunning(*scene_));
#endif
  return std::nullopt;
}

GameManager& Runner::Game() const {
  return *scene_->AllOfKind<GameManager>().front();
}

Element& Runner::Named(const std::string& name) const {
  return *scene_->FindByName(name);
}

void Runner::Watch(const std::string& line) {
  // "<time> <kind> <fields>": a game start or a won round begins a new round, whose playback then replaces
  // what was flashed before; every flash forgets the presses made so far (the engine does too). In Challenge
  // the computer's turn ends with a won round too, and the player then repeats what it flashed.
  const auto space = line.find(' ');
  if (space == std::string::npos) return;
  const std::string_view what = std::string_view(line).substr(space + 1);
  if (what == "event StartGameSignal") {
    flashed_.clear();  // nothing flashed before the game (the welcome's lights) belongs to it
    answered_ = 0;
  }
  if (what == "event StartGameSignal" || what.starts_with("clip acWonRound ")) {
    newRound_ = true;
    return;
  }
  constexpr std::string_view kShade = "show buttonShade[";
  if (what.size() == kShade.size() + 2 && what.starts_with(kShade) && what.back() == ']') {
    const char k = what[kShade.size()];
    if (k < '0' || k > '3') return;
    if (newRound_) flashed_.clear();
    newRound_ = false;
    flashed_.push_back(k - '0');
    answered_ = 0;
  }
}

std::optional<int> Runner::ExpectedFromFlashes(std::string& whyNot) const {
  // Classic, Shift and Speed play the whole sequence and expect it as played; Reverse expects it backwards;
  // in Challenge the player repeats what the computer played last. What cannot be derived from the flashes:
  // the key a Challenge player adds (theirs to choose), and, with two to four players, the keys the others
  // added, which are never played back (`press awaited` asks the engine for those).
  if (flashed_.empty()) {
    whyNot = "no key has been flashed in this game";
    return std::nullopt;
  }
  if (answered_ >= flashed_.size()) {
    whyNot = "every flashed key has been pressed";
    return std::nullopt;
  }
  const bool reverse = Game().gameMode == GameManager::Reverse;
  return flashed_[reverse ? flashed_.size() - 1 - answered_ : answered_];
}

void Runner::DumpState() {
  const GameManager& gm = Game();
  std::string fields = "gameMode=" + std::to_string(gm.gameMode);
  fields += " gameSequence=" + Trace::Quote(gm.gameSequence);
  fields += " thisSequenceStep=" + std::to_string(gm.thisSequenceStep);
  fields += " gameOver=" + std::string(gm.gameOver ? "1" : "0");
  fields += " timer1=" + FormatNumber(gm.timer1);
  fields += " timer2=" + FormatNumber(gm.timer2);
  fields += " currentKeyPressed=" + std::to_string(gm.currentKeyPressed);
  platform_.trace.Add("state", fields);
}

}  // namespace vorlune
