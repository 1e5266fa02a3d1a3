#include "sim/runner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "platform/colour_picker.h"
#include "platform/components.h"
#include "platform/sqlite_store.h"
#include "prefs/player_preferences.h"
#include "screens/layout.h"
#include "screens/player_input.h"

namespace vorlune {

namespace {

std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> Integer(const std::string& text) {
  const auto v = Number(text);
  if (!v || *v != std::floor(*v) || *v < -2147483648.0 || *v > 2147483647.0) return std::nullopt;
  return static_cast<int>(*v);
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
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

// A seed: a whole number of 64 bits, read exactly.
std::optional<std::uint64_t> Seed(const std::string& text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

std::string FormatNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

Runner::Runner(std::ostream& out, std::ostream& err, std::string storePath)
    : out_(out), err_(err), storePath_(std::move(storePath)) {
  platform_.trace.onLine = [this](const std::string& line) { out_ << line << '\n'; };
  platform_.trace.SetKeepLines(false);
  if (!storePath_.empty()) {
    fileStore_ = std::make_unique<SqliteStore>(storePath_, platform_);
    platform_.UseStore(*fileStore_);
  }
}

Runner::~Runner() {
  // The scene goes first (after what arranges it): its components still use the store and the trace while
  // they shut down.
  input_.reset();
  scene_.reset();
}

int Runner::Run(std::istream& script) {
  std::string line;
  int lineNo = 0;
  while (std::getline(script, line)) {
    ++lineNo;
    // A '#' at the start of a word starts a comment; inside a word it belongs to it (copies are named "x#1").
    for (std::size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
      if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
        line.erase(hash);
        break;
      }
    }
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
      words.push_back(w);
    const auto space = line.find_first_of(" \t");
    const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    if (auto failure = Execute(words, rest)) {
      err_ << "line " << lineNo << ": " << failure->message << '\n';
      out_.flush();
      return failure->exitCode;
    }
  }
  out_.flush();
  return 0;
}

std::optional<Runner::Failure> Runner::Execute(const std::vector<std::string>& words,
                                               const std::string& rest) {
  const std::string& cmd = words[0];
  const auto bad = [](std::string what) { return std::optional<Failure>(Failure{2, std::move(what)}); };
  const auto argc = words.size() - 1;

  if (cmd == "seed") {
    const auto n = argc == 1 ? Seed(words[1]) : std::nullopt;
    if (!n) return bad("seed wants one whole number, 0 to 18446744073709551615");
    seed_ = *n;
    if (scene_) scene_->Rand().Seed(seed_);
    return std::nullopt;
  }
  if (cmd == "frame-rate") {
    const auto hz = argc == 1 ? Number(words[1]) : std::nullopt;
    if (!hz || *hz < 1 || *hz > 100000) return bad("frame-rate wants a rate in hertz, 1 to 100000");
    frameRate_ = *hz;
    return std::nullopt;
  }
  if (cmd == "start") {
    if (scene_) return bad("the game has already started");
    scene_ = std::make_unique<Scene>(platform_.Services(), seed_);
    platform_.Attach(*scene_);
    observer_ = std::make_unique<TraceObserver>(platform_.trace);
    BuildLayout(*scene_, backends_.Backends(), VORLUNE_RESOURCE_DIR);
    scene_->SetObserver(observer_.get());
    scene_->Load();
    input_ = std::make_unique<PlayerInput>(*scene_);
    return std::nullopt;
  }

  if (cmd == "store-int" || cmd == "store-float" || cmd == "store-text") {
    if (scene_) return bad(cmd + " presets the store before start");
    if (argc < 2) return bad(cmd + " wants a key and a value");
    KeyValueStore& store = platform_.UntracedStore();
    if (cmd == "store-text") {
      // The text is the rest of the line after the key, as it stands, or unescaped when it is quoted.
      const std::string afterKey = Trim(rest.substr(words[1].size()));
      store.SetText(words[1], Unquoted(afterKey));
      return std::nullopt;
    }
    if (argc != 2) return bad(cmd + " wants a key and a value");
    if (cmd == "store-int") {
      const auto v = Integer(words[2]);
      if (!v) return bad("store-int wants a whole number");
      store.SetInt(words[1], *v);
    } else {
      const auto v = Number(words[2]);
      if (!v) return bad("store-float wants a number");
      store.SetFloat(words[1], static_cast<float>(*v));
    }
    return std::nullopt;
  }
  if (cmd == "gps" || cmd == "ads" || cmd == "analytics") return Backend(words);
  if (cmd == "device-language" && argc == 1) {
    if (words[1] == "fail") {
      platform_.deviceLanguage.reset();
    } else {
      platform_.deviceLanguage = words[1];
    }
    return std::nullopt;
  }

  if (!scene_) return bad("'" + cmd + "' needs the game to be started first");
  if (cmd == "frame" || IsInputCommand(cmd)) return PlayerEvent(words);

  if (cmd == "wait") {
    const auto s = argc == 1 ? Number(words[1]) : std::nullopt;
    if (!s || *s < 0) return bad("wait wants a number of seconds");
    const auto frames = static_cast<long long>(std::llround(*s * frameRate_));
    for (long long i = 0; i < frames; ++i)
      Step();
    return std::nullopt;
  }
  if (cmd == "until") {
    if (argc == 0) return bad("until wants a text to wait for");
    return Until(rest);
  }
  if ((cmd == "tap" || cmd == "release") && argc == 1 && words[1] == "center") {
    auto* control = Named("centerControl").Get<Control>();
    const bool tap = cmd == "tap";
    // A tap: the pressed look shows; the release is told by `release center`.
    scene_->PostInput([control, tap] { tap ? control->Tap() : control->Release(); });
    return std::nullopt;
  }
  if (cmd == "press" && argc == 1) {
    int key = -1;
    if (words[1] == "expected" || words[1] == "wrong") {
      const int awaited = Game().AwaitedKey();
      if (awaited < 0) return bad("no key is awaited now");
      key = words[1] == "expected" ? awaited : (awaited + 1) % 4;
    } else {
      const auto k = Integer(words[1]);
      if (!k || *k < 0 || *k > 3) return bad("press wants a key 0 to 3, 'expected' or 'wrong'");
      key = *k;
    }
    auto* control = Game().gameButtons[static_cast<std::size_t>(key)]->Get<Control>();
    scene_->PostInput([control] { control->Tap(); });
    return std::nullopt;
  }
  if (cmd == "call" && (argc == 1 || argc == 2)) {
    const std::string argument = argc == 2 ? words[2] : std::string();
    for (Control* c : scene_->AllOfKind<Control>()) {
      if (c->Operation() == words[1] && (argc == 1 || c->Argument() == argument)) {
        scene_->PostInput([c] { c->Invoke(); });
        return std::nullopt;
      }
    }
    for (Toggle* t : scene_->AllOfKind<Toggle>()) {
      if (t->operation == words[1] && (argc == 1 || t->argument == argument)) {
        scene_->PostInput([t] { t->Choose(); });
        return std::nullopt;
      }
    }
    return bad("no control is bound to " + words[1] + (argc == 2 ? " " + argument : ""));
  }
  if (cmd == "set" && argc == 2) {
    const auto v = Integer(words[2]);
    if (!v) return bad("set wants a whole number");
    GameManager& gm = Game();
    if (words[1] == "gameMode") {
      gm.gameMode = *v;
    } else if (words[1] == "playersQty") {
      gm.playersQty = *v;
    } else if (words[1] == "thisShiftMode") {
      gm.thisShiftMode = *v;
    } else if (words[1] == "thisSequenceStep") {
      gm.thisSequenceStep = *v;
    } else {
      return bad("set knows gameMode, playersQty, thisShiftMode and thisSequenceStep");
    }
    return std::nullopt;
  }
  if (cmd == "slider" && argc == 2) {
    Element* e = scene_->FindByName(words[1]);
    Slider* slider = e != nullptr ? e->Get<Slider>() : nullptr;
    const auto v = Number(words[2]);
    if (slider == nullptr) return bad("no slider is named " + words[1]);
    if (!v) return bad("slider wants a value");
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
  if (cmd == "toggle" && argc == 2 && (words[2] == "on" || words[2] == "off")) {
    Element* e = scene_->FindByName(words[1]);
    Toggle* toggle = e != nullptr ? e->Get<Toggle>() : nullptr;
    if (toggle == nullptr) return bad("no toggle is named " + words[1]);
    scene_->PostInput([toggle, on = words[2] == "on"] {
      if (toggle->Interactable() && toggle->IsActive()) toggle->SetOn(on);
    });
    return std::nullopt;
  }
  if (cmd == "colour-dialog" && argc >= 1) return ColourDialog(words);
  if ((cmd == "show" || cmd == "hide") && argc == 1) {
    Element* e = scene_->FindByName(words[1]);
    if (e == nullptr) return bad("no element is named " + words[1]);
    const bool show = cmd == "show";
    scene_->PostInput([e, show] { e->SetActive(show); });
    return std::nullopt;
  }
  if (cmd == "dump" && argc == 1 && words[1] == "state") {
    DumpState();
    return std::nullopt;
  }
  if (cmd == "dump" && argc == 2 && words[1] == "element") {
    // An element's own active flag and its scale, or that it is not (or no longer) in the tree.
    const Element* e = scene_->FindByName(words[2]);
    platform_.trace.Add("element",
                        words[2] + (e == nullptr ? std::string(" absent")
                                                 : " active=" + std::string(e->ActiveSelf() ? "1" : "0") +
                                                       " scale=" + FormatNumber(e->scale)));
    return std::nullopt;
  }
  if (cmd == "dump" && argc == 2 && words[1] == "place") {
    // Where an element is drawn on the 1080 x 1920 screen: its centre and its size, every scale applied,
    // whether it is shown or not (for tools that point at it in a window).
    const Element* e = scene_->FindByName(words[2]);
    if (e == nullptr) return bad("no element is named " + words[2]);
    float x = 0.5f * kScreenWidth, y = 0.5f * kScreenHeight, scale = 1.0f;
    std::vector<const Element*> line;
    for (const Element* at = e; at != nullptr; at = at->Parent())
      line.insert(line.begin(), at);
    for (const Element* at : line) {
      x += at->position.x * scale;
      y += at->position.y * scale;
      scale *= at->scale;
    }
    platform_.trace.Add("place", words[2] + " " + FormatNumber(x) + " " + FormatNumber(y) + " " +
                                     FormatNumber(e->size.x * scale) + " " + FormatNumber(e->size.y * scale));
    return std::nullopt;
  }
  if (cmd == "dump" && argc == 1 && words[1] == "store") {
    for (const auto& entry : platform_.Store().Entries()) {
      platform_.trace.Add("entry", entry.key + " " + FormatStoreValue(entry));
    }
    return std::nullopt;
  }
  if (cmd == "dump" && argc == 1 && words[1] == "log") {
    if (PlayerPreferences::Instance != nullptr) {
      platform_.trace.Add("log", Trace::Quote(PlayerPreferences::Instance->DebugLogEvents()));
    }
    return std::nullopt;
  }
  return bad("unknown command: " + (rest.empty() ? cmd : cmd + " " + rest));
}

std::optional<Runner::Failure> Runner::PlayerEvent(const std::vector<std::string>& words) {
  if (words[0] == "frame") {
    // The time step read back exactly as a recording wrote it.
    const auto dt = words.size() == 2 ? Number(words[1]) : std::nullopt;
    if (!dt || *dt < 0 || *dt > 3600) return Failure{2, "frame wants a time step in seconds, 0 to 3600"};
    scene_->Step(*dt);
    return std::nullopt;
  }
  const auto event = FromScriptWords(words);
  if (!event) {
    return Failure{2,
                   "input knows: pointer down|move|up ID X Y, pointer cancel, key down|up KEY, background, "
                   "foreground, orientation portrait|landscape"};
  }
  input_->Post(*event);
  return std::nullopt;
}

std::optional<Runner::Failure> Runner::Until(const std::string& rest) {
  std::string text = rest;
  double limit = 60.0;
  if (!text.empty() && text.front() == '"') {
    // A quoted text, escaped as the trace escapes it: \" \\ \n.
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
    }
    if (i >= text.size()) return Failure{2, "until: the quoted text has no closing quote"};
    const std::string after = Trim(text.substr(i + 1));
    text = Unquoted(text.substr(0, i + 1));
    if (!after.empty()) {
      const auto s = Number(after);
      if (!s || *s < 0) return Failure{2, "until: the limit must be a number of seconds"};
      limit = *s;
    }
  } else if (const auto space = text.find_last_of(" \t"); space != std::string::npos) {
    if (const auto s = Number(text.substr(space + 1)); s && *s >= 0) {
      limit = *s;
      text = Trim(text.substr(0, space));
    }
  }
  if (text.empty()) return Failure{2, "until wants a text to wait for"};

  bool seen = false;
  auto previous = platform_.trace.onLine;
  platform_.trace.onLine = [&](const std::string& line) {
    previous(line);
    if (line.find(text) != std::string::npos) seen = true;
  };
  const auto frames = static_cast<long long>(std::llround(limit * frameRate_));
  for (long long i = 0; i < frames && !seen; ++i)
    Step();
  platform_.trace.onLine = previous;
  if (!seen)
    return Failure{
        3, "until: no line with \"" + text + "\" within " + FormatNumber(static_cast<float>(limit)) + " s"};
  return std::nullopt;
}

std::optional<Runner::Failure> Runner::Backend(const std::vector<std::string>& words) {
  const auto bad = [](std::string what) { return std::optional<Failure>(Failure{2, std::move(what)}); };
  const std::string& service = words[0];
  const std::string what = words.size() > 1 ? words[1] : std::string();
  const std::string arg = words.size() > 2 ? words[2] : std::string();
  std::string text;  // the words after the first two, as one text
  for (std::size_t i = 3; i < words.size(); ++i)
    text += (text.empty() ? "" : " ") + words[i];

  if (service == "gps") {
    ScriptedGameServices& gps = backends_.gameServices;
    if (what == "sign-in" && words.size() == 3) {
      if (arg == "success") {
        gps.signInStatus = SignInStatus::Success;
      } else if (arg == "error") {
        gps.signInStatus = SignInStatus::InternalError;
      } else if (arg == "cancel") {
        gps.signInStatus = SignInStatus::Canceled;
      } else if (arg != "refuse") {
        return bad("gps sign-in wants success, error, cancel or refuse");
      }
      gps.refuseSignIn = arg == "refuse";
      return std::nullopt;
    }
    if (what == "reports" && words.size() == 3) {
      if (arg != "succeed" && arg != "fail" && arg != "refuse") {
        return bad("gps reports wants succeed, fail or refuse");
      }
      gps.refuseProgressReports = arg == "refuse";
      gps.reportsSucceed = arg == "succeed";
      return std::nullopt;
    }
    if (what == "screens" && words.size() == 3 && (arg == "open" || arg == "refuse")) {
      gps.refuseScreens = arg == "refuse";
      return std::nullopt;
    }
    return bad(
        "gps knows: sign-in success|error|cancel|refuse, reports succeed|fail|refuse, screens open|refuse");
  }

  if (service == "ads") {
    ScriptedAds& ads = backends_.ads;
    if (what == "load" && arg == "succeed" && words.size() == 3) {
      ads.loadError.reset();
      return std::nullopt;
    }
    if (what == "load" && arg == "fail" && !text.empty()) {
      ads.loadError = text;
      return std::nullopt;
    }
    if (what == "ready" && words.size() == 3 && (arg == "yes" || arg == "no")) {
      ads.loadedAdsCanShow = arg == "yes";
      for (const auto& ad : ads.Ads())
        ad->SetCanShow(ads.loadedAdsCanShow);
      return std::nullopt;
    }
    if ((what == "close" && words.size() == 2) || (what == "fail-open" && words.size() > 2)) {
      if (!scene_) return bad("ads " + what + " needs the game to be started first");
      const std::string error = arg + (text.empty() ? "" : " " + text);
      const bool close = what == "close";
      scene_->PostInput([&ads, close, error] { close ? ads.CloseShownAd() : ads.FailShownAd(error); });
      return std::nullopt;
    }
    return bad("ads knows: load succeed, load fail TEXT, ready yes|no, close, fail-open TEXT");
  }

  ScriptedAnalytics& analytics = backends_.analytics;
  if (what == "dependencies" && words.size() == 3) {
    const auto status = ParseDependencyStatus(arg);
    if (!status) return bad("analytics dependencies wants a status such as Available or UnavailableOther");
    analytics.dependencyStatus = *status;
    return std::nullopt;
  }
  if (what == "log-event" && words.size() == 3 && (arg == "succeed" || arg == "fail")) {
    analytics.failLogEvent = arg == "fail";
    return std::nullopt;
  }
  return bad("analytics knows: dependencies STATUS, log-event succeed|fail");
}

std::optional<Runner::Failure> Runner::ColourDialog(const std::vector<std::string>& words) {
  const auto bad = [](std::string what) { return std::optional<Failure>(Failure{2, std::move(what)}); };
  const std::string& what = words[1];
  const bool edit = what == "edit" && words.size() == 3;
  if (!edit && !((what == "done" || what == "cancel") && words.size() == 2))
    return bad("colour-dialog knows: edit RRGGBBAA, done, cancel");
  Colour colour;
  if (edit && (words[2].size() != 8 || !ParseHtmlColour("#" + words[2], colour)))
    return bad("colour-dialog edit wants eight hexadecimal digits RRGGBBAA");
  ColourPicker* open = nullptr;
  for (ColourPicker* picker : scene_->AllOfKind<ColourPicker>()) {
    if (picker->IsOpen()) open = picker;
  }
  if (open == nullptr) return bad("no colour dialog is open");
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

void Runner::Step() {
  scene_->Step(1.0 / frameRate_);
}

GameManager& Runner::Game() const {
  return *scene_->AllOfKind<GameManager>().front();
}

Element& Runner::Named(const std::string& name) const {
  return *scene_->FindByName(name);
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
