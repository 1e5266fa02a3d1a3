/*
 * Turns pointer and key events into presses, slider moves and toggle flips on the scene's
 * elements. A press is hit-tested once, and the element found stays tied to that pointer id in
 * held_ until the pointer goes up or is cancelled, so later moves go to it wherever the pointer
 * is. Keys other than the menu key take the same path, as pointers at the centre of their element.
 * Held elements are raw pointers, so each one is looked up in the scene before it is used again.
 */
#include "frontend/sdl/input_router.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frontend/sdl/screen_geometry.h"
#include "frontend/sdl/shapes.h"

namespace vorlune {

namespace {

bool TakesInput(const Element& e) {
  return e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
}

// The area in which the element catches a pointer, if it catches any.
bool Catches(const Element& e, Vec2 screen, Vec2 point) {
  const ScreenBox box = BoxOnScreen(e, screen);
  if (e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr) {
    return box.AtLeast(kMinTouchSize * box.scale).Contains(point);
  }
  // A visible image catches within its shape even when it takes no input itself, so it covers what
  // lies beneath. A fully transparent one falls through to the control's plain box.
  if (const Image* image = e.Get<Image>(); image != nullptr && image->GetColour().a > 0.0f) {
    return ShapeContains(image->GetShape(), box.half, box.Local(point));
  }
  if (e.Get<Control>() != nullptr) return box.Contains(point);
  return false;
}

}  // namespace

Element* InputRouter::CatcherAt(Vec2 point) const {
  Element* top = nullptr;
  scene_->Walk([&](Element& e) {
    if (e.PendingRemoval() || !e.ActiveInTree()) return;
    // Later elements in walk order replace earlier ones, so the last that catches wins.
    if (Catches(e, screenSize_, point)) top = &e;
  });
  return top;
}

Element* InputRouter::TargetAt(Vec2 point) const {
  // The catcher may be a plain image inside a control, so the search climbs to the nearest
  // ancestor that takes input. With none, the press is swallowed.
  for (Element* e = CatcherAt(point); e != nullptr; e = e->Parent()) {
    if (TakesInput(*e)) return e;
  }
  return nullptr;
}

bool InputRouter::StillInTree(const Element* element) const {
  bool found = false;
  // Only addresses are compared here, since the element may already be destroyed; it is
  // dereferenced below only once found.
  scene_->Walk([&](Element& e) { found = found || &e == element; });
  return found && !element->PendingRemoval();
}

void InputRouter::SlideTo(Slider& slider, const Element& element, Vec2 point) const {
  if (!slider.Interactable()) return;
  const ScreenBox box = BoxOnScreen(element, screenSize_);
  // Along the longer side; a vertical slider has its minimum at the bottom.
  float t = 0.0f;
  if (box.half.x >= box.half.y) {
    // With centre 100 and half width 50, a point at 125 gives (125 - 50) / 100 = 0.75, which on a
    // range of 0 to 10 sets 7.5. A box without length gives the minimum.
    t = box.half.x > 0.0f ? (point.x - (box.centre.x - box.half.x)) / (2.0f * box.half.x) : 0.0f;
  } else {
    t = box.half.y > 0.0f ? ((box.centre.y + box.half.y) - point.y) / (2.0f * box.half.y) : 0.0f;
  }
  t = std::clamp(t, 0.0f, 1.0f);
  slider.SetValue(slider.Min() + t * (slider.Max() - slider.Min()));
}

void InputRouter::PointerDown(PointerId id, Vec2 point) {
  // A pointer that is already down (an up event was lost) is let go first.
  if (std::any_of(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; }))
    PointerUp(id, point);
  Element* target = TargetAt(point);
  if (target == nullptr) return;
  // A toggle is only held at this stage; it flips in PointerUp.
  held_.push_back({id, target});
  if (Control* c = target->Get<Control>()) {
    c->Press();
  } else if (Slider* s = target->Get<Slider>()) {
    SlideTo(*s, *target, point);
  }
}

void InputRouter::PointerMove(PointerId id, Vec2 point) {
  for (const Held& h : held_) {
    if (h.id != id) continue;
    if (!StillInTree(h.element)) return;
    // An element with both a control and a slider acts as a control, so dragging does not move it.
    if (Slider* s = h.element->Get<Slider>(); s != nullptr && h.element->Get<Control>() == nullptr) {
      if (h.element->ActiveInTree()) SlideTo(*s, *h.element, point);
    }
    return;
  }
}

void InputRouter::PointerUp(PointerId id, Vec2 point) {
  auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (it == held_.end()) return;
  Element* element = it->element;
  // Dropped before the checks below, so the id is free again even when the element has gone.
  held_.erase(it);
  if (!StillInTree(element)) return;
  if (Control* c = element->Get<Control>()) {
    // A control is released wherever the pointer ends up, whereas a toggle flips only if the
    // pointer is still over it.
    c->Release();
  } else if (Slider* s = element->Get<Slider>()) {
    if (element->ActiveInTree()) SlideTo(*s, *element, point);
  } else if (Toggle* t = element->Get<Toggle>()) {
    if (t->Interactable() && element->ActiveInTree() && TargetAt(point) == element) t->SetOn(!t->IsOn());
  }
}

void InputRouter::CancelPointers() {
  std::vector<Held> held;
  // held_ is already empty when the releases run. Sliders keep their value and toggles do not
  // flip.
  held.swap(held_);
  for (const Held& h : held) {
    if (!StillInTree(h.element)) continue;
    if (Control* c = h.element->Get<Control>()) c->Release();
  }
}

InputRouter::PointerId InputRouter::KeyPointer(Key key) {
  // Key ids count up from the lowest PointerId, so a key of value 2 gets min() + 2.
  return std::numeric_limits<PointerId>::min() + static_cast<PointerId>(key);
}

Element* InputRouter::KeyElement(Key key) const {
  switch (key) {
    case Key::Button0:
    case Key::Button1:
    case Key::Button2:
    case Key::Button3:
      // The key's enum value is the index in the element's name, so the two must stay in step.
      return scene_->FindByName("gameButtons[" + std::to_string(static_cast<int>(key)) + "]");
    case Key::Centre:
      return scene_->FindByName("centerControl");
    case Key::Menu:
      return nullptr;
  }
  return nullptr;
}

void InputRouter::PressOperation(const char* operation) const {
  Control* found = nullptr;
  for (Control* c : scene_->AllOfKind<Control>()) {
    if (found == nullptr && c->IsActive() && c->Operation() == operation) found = c;
  }
  if (found == nullptr) return;
  found->Press();
  found->Release();
}

void InputRouter::KeyDown(Key key) {
  if (key == Key::Menu) {
    const Element* panel = scene_->FindByName("panel_Menu");
    PressOperation(panel != nullptr && panel->ActiveInTree() ? "CloseMenuButtonPressed"
                                                             : "MenuButtonPressed");
    return;
  }
  const Element* element = KeyElement(key);
  if (element == nullptr || !element->ActiveInTree()) return;
  // Going through the hit test means that an element covering the button's centre takes the press
  // instead.
  PointerDown(KeyPointer(key), BoxOnScreen(*element, screenSize_).centre);
}

void InputRouter::KeyUp(Key key) {
  if (key == Key::Menu) return;
  const Element* element = KeyElement(key);
  // Without an element the point is only a placeholder; PointerUp finds the held entry by id.
  const Vec2 at = element != nullptr ? BoxOnScreen(*element, screenSize_).centre : Vec2{};
  PointerUp(KeyPointer(key), at);
}

}  // namespace vorlune
