// What the player does, as every front end hands it to the game: pointers (fingers, the mouse) in logical
// screen units, keys, the app going to the background and coming back, and the window changing shape.
//
// A front end posts raw events; each is queued on the scene and delivered in the input step of the scene's
// next frame, where pointers are hit-tested on the tree as that frame has it (InputRouter), keys go to the
// KeyNavigator and a shape change rearranges the screens. The headless runner and the tests post the same
// events, so what they check is the path the game ships. Each event has a one-line text form, the runner's
// command for it, which a recording of a session writes and the runner reads back.
//
// While the app is in the background the scene is paused and takes no pointer or key: only the return to
// the foreground and a shape change are delivered then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/element.h"
#include "platform/input_router.h"
#include "platform/scene.h"
#include "screens/navigation.h"
#include "screens/orientation.h"

namespace vorlune {

struct InputEvent {
  enum class Kind {
    PointerDown,
    PointerMove,
    PointerUp,
    PointerCancel,  // the system took one pointer back (a touch became a gesture): it goes up nowhere
    LetGo,          // every pointer and key held is let go (the window lost the focus)
    KeyDown,
    KeyUp,
    Background,
    Foreground,
    Shape,  // the window changed shape
  };

  Kind kind = Kind::LetGo;
  InputRouter::PointerId pointer = 0;
  Vec2 point{};
  NavKey key = NavKey::Centre;
  Orientation orientation = Orientation::Portrait;

  static InputEvent Pointer(Kind kind, InputRouter::PointerId id, Vec2 point) {
    return {kind, id, point, NavKey::Centre, Orientation::Portrait};
  }
  static InputEvent Key(Kind kind, NavKey key) { return {kind, 0, {}, key, Orientation::Portrait}; }
  static InputEvent Of(Kind kind) { return {kind, 0, {}, NavKey::Centre, Orientation::Portrait}; }
  static InputEvent ShapeOf(Orientation orientation) {
    return {Kind::Shape, 0, {}, NavKey::Centre, orientation};
  }
};

// The runner's command for the event: `pointer down|move|up ID X Y`, `pointer cancel [ID]` (one pointer, or
// every one), `key down|up NAME`,
// `background`, `foreground`, `orientation portrait|landscape`. Points are written so that they read back
// exactly.
std::string ToScriptLine(const InputEvent& event);
// The event of a command's words, or nullopt when the words are not one.
std::optional<InputEvent> FromScriptWords(const std::vector<std::string>& words);

class PlayerInput {
 public:
  // The scene holds the built and loaded layout.
  explicit PlayerInput(Scene& scene);
  PlayerInput(const PlayerInput&) = delete;
  PlayerInput& operator=(const PlayerInput&) = delete;

  // Queues the event for the input step of the scene's next frame.
  void Post(const InputEvent& event);
  // Told of every event as it is delivered, before it acts (a recording listens here).
  std::function<void(const InputEvent&)> onDelivered;

  const InputRouter& Router() const { return router_; }
  const ScreenArrangement& Arrangement() const { return arrangement_; }
  bool InBackground() const { return background_; }

 private:
  void Deliver(const InputEvent& event);
  void LetGo();

  Scene* scene_;
  ScreenArrangement arrangement_;
  InputRouter router_;
  KeyNavigator* keys_;  // the game's keys, in the scene (none in a layout without them)
  bool background_ = false;
};

}  // namespace vorlune
