#include "platform/input_router.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/screen_geometry.h"
#include "platform/shapes.h"

namespace vorlune {

namespace {

bool TakesInput(const Element& e) {
  return e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr;
}

// Whether the element's own area (its shape, for an image) holds the point: an element that shows something
// or takes input catches pointers there.
bool CatchesOwn(const Element& e, const ScreenBox& box, Vec2 point) {
  if (const Slider* slider = e.Get<Slider>()) {
    // The whole knob, at every value, even where it stands out of the slider's box.
    return box.Contains(point) || SliderOnScreen::Of(box).KnobBox(box, slider->Fraction()).Contains(point);
  }
  if (e.Get<Toggle>() != nullptr || e.Get<Control>() != nullptr) {
    return box.Contains(point);
  }
  if (const Image* image = e.Get<Image>(); image != nullptr && image->GetColour().a > 0.0f) {
    return ShapeContains(image->GetShape(), box.half, box.Local(point));
  }
  return false;
}

// How far the point lies outside the box (0 inside).
float DistanceOutside(const ScreenBox& box, Vec2 point) {
  const float dx = std::max(0.0f, std::abs(point.x - box.centre.x) - box.half.x);
  const float dy = std::max(0.0f, std::abs(point.y - box.centre.y) - box.half.y);
  return std::hypot(dx, dy);
}

}  // namespace

Element* InputRouter::TargetAt(Vec2 point) const {
  // The topmost element whose own area holds the point; and the sliders and toggles whose grown touch area
  // does.
  struct Near {
    int index;
    Element* element;
    float distance;
  };
  Element* top = nullptr;
  int topIndex = -1;
  std::vector<Near> near;
  int index = 0;
  scene_->Walk([&](Element& e) {
    const int i = index++;
    if (e.PendingRemoval() || !e.ActiveInTree()) return;
    const ScreenBox box = BoxOnScreen(e, screenSize_);
    if (CatchesOwn(e, box, point)) {
      top = &e;
      topIndex = i;
    } else if ((e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr) &&
               box.AtLeast(kMinTouchSize * box.scale).Contains(point)) {
      near.push_back({i, &e, DistanceOutside(box, point)});
    }
  });
  for (Element* e = top; e != nullptr; e = e->Parent()) {
    if (TakesInput(*e)) return e;
  }
  // Nothing that takes input is right under the point: the nearest slider or toggle drawn above what is there
  // takes it, so a small one is as easy to hit as a finger is wide without taking touches from its
  // neighbours.
  Element* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const Near& n : near) {
    if (n.index > topIndex && n.distance < bestDistance) {
      best = n.element;
      bestDistance = n.distance;
    }
  }
  return best;
}

void InputRouter::SlideTo(Slider& slider, const Held& held, Vec2 point) const {
  if (!held.drag) return;
  // Along the track as it is now: the slider may have moved since the pointer took it.
  const ScreenBox box = BoxOnScreen(*held.element, screenSize_);
  const SliderOnScreen shape = SliderOnScreen::Of(box);
  held.drag->MoveTo(slider, shape.track, shape.Along(point));
}

bool InputRouter::StillInTree(const Element* element) const {
  bool found = false;
  scene_->Walk([&](Element& e) { found = found || &e == element; });
  return found && !element->PendingRemoval();
}

void InputRouter::PointerDown(PointerId id, Vec2 point) {
  // A pointer that is already down (an up event was lost) is let go first.
  if (std::any_of(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; }))
    PointerUp(id, point);
  Element* target = TargetAt(point);
  if (target == nullptr) return;
  held_.push_back({id, target, std::nullopt});
  if (Control* c = target->Get<Control>()) {
    c->Press();
  } else if (Slider* s = target->Get<Slider>()) {
    s->Hold();
    if (s->Interactable()) {
      const ScreenBox box = BoxOnScreen(*target, screenSize_);
      const SliderOnScreen shape = SliderOnScreen::Of(box);
      held_.back().drag.emplace(*s, shape.track, shape.Along(point));
    }
  } else if (Toggle* t = target->Get<Toggle>()) {
    t->Hold();
  }
}

void InputRouter::PointerMove(PointerId id, Vec2 point) {
  for (const Held& h : held_) {
    if (h.id != id) continue;
    if (!StillInTree(h.element)) return;
    if (Slider* s = h.element->Get<Slider>(); s != nullptr && h.element->Get<Control>() == nullptr) {
      if (h.element->ActiveInTree()) SlideTo(*s, h, point);
    }
    return;
  }
}

void InputRouter::PointerUp(PointerId id, Vec2 point) {
  auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (it == held_.end()) return;
  const Held held = *it;
  Element* element = held.element;
  held_.erase(it);
  if (!StillInTree(element)) return;
  if (Control* c = element->Get<Control>()) {
    c->Release();
  } else if (Slider* s = element->Get<Slider>()) {
    if (element->ActiveInTree()) SlideTo(*s, held, point);
    s->LetGo();
  } else if (Toggle* t = element->Get<Toggle>()) {
    t->LetGo();
    // In a group a tap chooses: the toggle that is on stays on.
    if (t->Interactable() && element->ActiveInTree() && TargetAt(point) == element) {
      t->SetOn(t->group != nullptr || !t->IsOn());
    }
  }
}

void InputRouter::LetGo(const Held& held) const {
  if (!StillInTree(held.element)) return;
  if (Control* c = held.element->Get<Control>()) {
    c->Release();
  } else if (Slider* s = held.element->Get<Slider>()) {
    s->LetGo();
  } else if (Toggle* t = held.element->Get<Toggle>()) {
    t->LetGo();
  }
}

void InputRouter::CancelPointers() {
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& h : held)
    LetGo(h);
}

void InputRouter::CancelPointer(PointerId id) {
  const auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (it == held_.end()) return;
  const Held held = *it;
  held_.erase(it);
  LetGo(held);
}

}  // namespace vorlune
