/*
 * Turns input events into one line of text and back, and brings posted events into the scene. Post
 * queues a call to Deliver, which passes the event to the pointer router, the key navigator or the
 * screen arrangement. Deliver both sets background_ and is gated by it, so what an event does
 * depends on those delivered before it, not on the state when it was posted.
 */
#include "screens/player_input.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vorlune {

namespace {

// A name's position is the numeric value of its NavKey: KeyNamed casts the index to a key and
// ToScriptLine casts back, so the order must follow the enum. The assertion below checks only the
// count, taking Enter as the last key.
constexpr std::array<std::string_view, 11> kKeyNames{
    "button0", "button1", "button2", "button3", "centre", "back", "up", "down", "left", "right", "enter"};
static_assert(kKeyNames.size() == static_cast<std::size_t>(NavKey::Enter) + 1);

std::optional<NavKey> KeyNamed(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<NavKey>(i);
  }
  return std::nullopt;
}

// A coordinate as the shortest text that reads back as the same float.
std::string Coordinate(float v) {
  // Nine significant digits tell any two floats apart, so 0.1f is written as 0.100000001 and reads
  // back unchanged.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::optional<float> ReadCoordinate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Out of range is infinite (too large) or a subnormal (too small, and exact as written).
  const float v = std::strtof(text.c_str(), &end);
  // The end check refuses trailing text, as in 12px; isfinite refuses inf, nan and overflow such
  // as 1e39.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<InputRouter::PointerId> ReadPointerId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
  // number. The result alone can't show overflow: it is clamped to the limit of long long with all
  // digits consumed.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return static_cast<InputRouter::PointerId>(v);
}

}  // namespace

std::string ToScriptLine(const InputEvent& event) {
  using Kind = InputEvent::Kind;
  const auto pointer = [&event](const char* what) {
    return std::string("pointer ") + what + " " + std::to_string(event.pointer) + " " +
           Coordinate(event.point.x) + " " + Coordinate(event.point.y);
  };
  switch (event.kind) {
    case Kind::PointerDown:
      return pointer("down");
    case Kind::PointerMove:
      return pointer("move");
    case Kind::PointerUp:
      return pointer("up");
    case Kind::PointerCancel:
      return "pointer cancel " + std::to_string(event.pointer);
    case Kind::LetGo:
      // The missing id is the whole difference from a single cancel: FromScriptWords tells the two
      // apart by word count.
      return "pointer cancel";
    case Kind::KeyDown:
    case Kind::KeyUp:
      return std::string("key ") + (event.kind == Kind::KeyDown ? "down " : "up ") +
             std::string(kKeyNames[static_cast<std::size_t>(event.key)]);
    case Kind::Background:
      return "background";
    case Kind::Foreground:
      return "foreground";
    case Kind::Shape:
      return std::string("orientation ") +
             (event.orientation == Orientation::Landscape ? "landscape" : "portrait");
  }
  return {};
}

std::optional<InputEvent> FromScriptWords(const std::vector<std::string>& words) {
  using Kind = InputEvent::Kind;
  if (words.empty()) return std::nullopt;
  const std::string& command = words[0];
  if (words.size() == 1 && command == "background") return InputEvent::Of(Kind::Background);
  if (words.size() == 1 && command == "foreground") return InputEvent::Of(Kind::Foreground);
  if (words.size() == 2 && command == "orientation") {
    if (words[1] == "portrait") return InputEvent::ShapeOf(Orientation::Portrait);
    if (words[1] == "landscape") return InputEvent::ShapeOf(Orientation::Landscape);
    return std::nullopt;
  }
  if (words.size() == 3 && command == "key" && (words[1] == "down" || words[1] == "up")) {
    const auto key = KeyNamed(words[2]);
    if (!key) return std::nullopt;
    return InputEvent::Key(words[1] == "down" ? Kind::KeyDown : Kind::KeyUp, *key);
  }
  if (command != "pointer") return std::nullopt;
  if (words.size() == 2 && words[1] == "cancel") return InputEvent::Of(Kind::LetGo);
  if (words.size() == 3 && words[1] == "cancel") {
    const auto id = ReadPointerId(words[2]);
    if (!id) return std::nullopt;
    return InputEvent::Pointer(Kind::PointerCancel, *id, {});
  }
  if (words.size() != 5) return std::nullopt;
  Kind kind;
  if (words[1] == "down") {
    kind = Kind::PointerDown;
  } else if (words[1] == "move") {
    kind = Kind::PointerMove;
  } else if (words[1] == "up") {
    kind = Kind::PointerUp;
  } else {
    return std::nullopt;
  }
  const auto id = ReadPointerId(words[2]);
  const auto x = ReadCoordinate(words[3]);
  const auto y = ReadCoordinate(words[4]);
  if (!id || !x || !y) return std::nullopt;
  return InputEvent::Pointer(kind, *id, {*x, *y});
}

// Members are initialised in the order the class declares them, so arrangement_ must stay declared
// before router_, which takes its starting size, 1080 x 1920, from it. keys_ is looked up once and
// is null in a layout without a navigator.
PlayerInput::PlayerInput(Scene& scene)
    : scene_(&scene),
      arrangement_(scene),
      router_(scene, arrangement_.ScreenSize()),
      keys_(scene.FirstActive<KeyNavigator>()) {}

void PlayerInput::Post(const InputEvent& event) {
  // The event is captured by value, so the caller's may go at once; this object must outlive the
  // queued call.
  scene_->PostInput([this, event] { Deliver(event); });
}

void PlayerInput::Deliver(const InputEvent& event) {
  using Kind = InputEvent::Kind;
  const bool paused = background_;
  // A dropped event returns before onDelivered, so a listener isn't told of it.
  if (paused && event.kind != Kind::Foreground && event.kind != Kind::Shape) return;
  if (onDelivered) onDelivered(event);
  switch (event.kind) {
    case Kind::PointerDown:
      // The pointer takes over from the keys: the focus ring goes.
      if (keys_ != nullptr) keys_->ClearFocus();
      router_.PointerDown(event.pointer, event.point);
      break;
    case Kind::PointerMove:
      router_.PointerMove(event.pointer, event.point);
      break;
    case Kind::PointerUp:
      router_.PointerUp(event.pointer, event.point);
      break;
    case Kind::PointerCancel:
      router_.CancelPointer(event.pointer);
      break;
    case Kind::LetGo:
      LetGo();
      break;
    case Kind::KeyDown:
      if (keys_ != nullptr) keys_->KeyDown(event.key);
      break;
    case Kind::KeyUp:
      if (keys_ != nullptr) keys_->KeyUp(event.key);
      break;
    case Kind::Background:
      // Releases that happen while away never arrive.
      LetGo();
      background_ = true;
      scene_->SetPaused(true);
      break;
    case Kind::Foreground:
      background_ = false;
      scene_->SetPaused(false);
      break;
    case Kind::Shape:
      // Held pointers keep their controls; points that follow arrive on the new shape's screen.
      arrangement_.Apply(event.orientation);
      // Apply has to come first, since ScreenSize reads the orientation it sets; the other way
      // round the router would keep the old size.
      router_.SetScreenSize(arrangement_.ScreenSize());
      break;
  }
}

void PlayerInput::LetGo() {
  router_.CancelPointers();
  if (keys_ == nullptr) return;
  // No record of held keys is kept here, so the navigator gets a KeyUp for every NavKey, held or
  // not.
  for (std::size_t k = 0; k < kKeyNames.size(); ++k)
    keys_->KeyUp(static_cast<NavKey>(k));
}

}  // namespace vorlune
