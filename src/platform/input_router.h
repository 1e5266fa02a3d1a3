// Touch and mouse input for the screen tree, in logical screen units and free of any SDL type.
//
// A pointer (a finger or the mouse) that goes down is hit-tested: the topmost active element under it that
// shows something or takes input catches it, and the nearest control, slider or toggle on that element or
// above it in the tree takes the pointer until it goes up. A control that lets the controls under it take
// the pointer first (Control::yieldsToControlsBelow) takes it only where none lies under it. Where that finds
// nothing, a slider or toggle within the least touch size (48 dp) of the pointer takes it. A control is
// pressed when the pointer goes down and released when it goes up, told whether the pointer is over it then
// (it acts when let go over it, or on the press for those that act so); a slider follows the pointer while
// it is held (taken by its knob, the knob keeps where the pointer took it; taken elsewhere, the knob comes
// under the pointer); a toggle switches when the pointer goes up over it (one in a group switches on, never
// off). Every pointer is tracked on its own, so several fingers can hold several buttons at once. The
// control, slider or toggle is told that it is held from the pointer going down to its going up (or being
// cancelled, which acts on nothing); a control or toggle shows its pressed look while the pointer is over it,
// as hit-tested on every move, and a slider while it is held.
//
// The router acts when it is called: the game's PlayerInput calls it in the frame's input step, so that every
// front end's pointers are hit-tested on the tree as that frame has it. Keys do not come here: what a key
// does depends on the screen on top, which the game's KeyNavigator decides.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/components.h"
#include "platform/scene.h"

namespace vorlune {

class InputRouter {
 public:
  using PointerId = std::int64_t;

  InputRouter(Scene& scene, Vec2 screenSize) : scene_(&scene), screenSize_(screenSize) {}

  // The logical screen that points arrive on (it changes with the window's orientation); held pointers
  // keep their controls.
  void SetScreenSize(Vec2 screenSize) { screenSize_ = screenSize; }

  void PointerDown(PointerId id, Vec2 point);
  void PointerMove(PointerId id, Vec2 point);
  void PointerUp(PointerId id, Vec2 point);
  // Lets go of every held pointer, releasing the controls they hold (focus lost, app sent to the background).
  void CancelPointers();
  // Lets go of one pointer the system took back (a touch turned into a gesture), as if it went up nowhere.
  void CancelPointer(PointerId id);

  // The element whose control, slider or toggle a pointer going down at the point would take, or nullptr.
  Element* TargetAt(Vec2 point) const;
  std::size_t HeldPointers() const { return held_.size(); }

 private:
  struct Held {
    PointerId id;
    Element* element;
    std::optional<SliderDrag> drag;  // for a slider that took the pointer while interactable
    bool over = true;                // the pointer is over the control or toggle it holds
  };

  bool StillInTree(const Element* element) const;
  // Tells the held control or toggle whether the pointer at the point is over it now.
  void Follow(Held& held, Vec2 point) const;
  // Lets go of what the pointer holds without acting (a cancel, or a lost release).
  static void Cancel(const Held& held);
  void SlideTo(Slider& slider, const Held& held, Vec2 point) const;

  Scene* scene_;
  Vec2 screenSize_;
  std::vector<Held> held_;
};

}  // namespace vorlune
