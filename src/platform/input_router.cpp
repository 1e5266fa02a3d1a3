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
  std::vector<Element*> catching;  // in tree order: the last is the topmost
  int topIndex = -1;
  std::vector<Near> near;
  int index = 0;
  scene_->Walk([&](Element& e) {
    const int i = index++;
    if (e.PendingRemoval() || !e.ActiveInTree()) return;
    const ScreenBox box = BoxOnScreen(e, screenSize_);
    if (CatchesOwn(e, box, point)) {
      catching.push_back(&e);
      topIndex = i;
    } else if ((e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr) &&
               box.AtLeast(kMinTouchSize * box.scale).Contains(point)) {
      near.push_back({i, &e, DistanceOutside(box, point)});
    }
  });
  // The input-taking element of the topmost element that catches the point; a control that yields takes the
  // point only when what lies right under it takes no input (a plate, the screen's backdrop).
  Element* yielded = nullptr;
  for (auto it = catching.rbegin(); it != catching.rend(); ++it) {
    Element* taker = nullptr;
    for (Element* e = *it; e != nullptr && taker == nullptr; e = e->Parent()) {
      if (TakesInput(*e)) taker = e;
    }
    if (taker == nullptr) {
      if (yielded != nullptr) return yielded;
      break;
    }
    if (taker == yielded) continue;
    const Control* control = taker->Get<Control>();
    if (control != nullptr && control->yieldsToControlsBelow) {
      if (yielded == nullptr) yielded = taker;
      continue;
    }
    return taker;
  }
  if (yielded != nullptr) return yielded;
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
  // A pointer that is already down (its up event was lost) is let go first, acting on nothing.
  const auto lost = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (lost != held_.end()) {
    const Held held = *lost;
    held_.erase(lost);
    if (StillInTree(held.element)) Cancel(held);
  }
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

void InputRouter::Follow(Held& held, Vec2 point) const {
  Control* c = held.element->Get<Control>();
  Toggle* t = c == nullptr ? held.element->Get<Toggle>() : nullptr;
  if (c == nullptr && t == nullptr) return;
  const bool over = held.element->ActiveInTree() && TargetAt(point) == held.element;
  if (over == held.over) return;
  held.over = over;
  if (c != nullptr) {
    c->Slide(over);
  } else {
    t->Slide(over);
  }
}

void InputRouter::PointerMove(PointerId id, Vec2 point) {
  for (Held& h : held_) {
    if (h.id != id) continue;
    if (!StillInTree(h.element)) return;
    if (Slider* s = h.element->Get<Slider>(); s != nullptr && h.element->Get<Control>() == nullptr) {
      if (h.element->ActiveInTree()) SlideTo(*s, h, point);
    } else {
      Follow(h, point);
    }
    return;
  }
}

void InputRouter::PointerUp(PointerId id, Vec2 point) {
  auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (it == held_.end()) return;
  Held held = *it;
  Element* element = held.element;
  held_.erase(it);
  if (!StillInTree(element)) return;
  if (Control* c = element->Get<Control>()) {
    // Over it where it is let go, as hit-tested now (the up may come without a move before it).
    Follow(held, point);
    c->Release(held.over);
  } else if (Slider* s = element->Get<Slider>()) {
    if (element->ActiveInTree()) SlideTo(*s, held, point);
    s->LetGo();
  } else if (Toggle* t = element->Get<Toggle>()) {
    Follow(held, point);
    t->LetGo(held.over);
    // In a group a tap chooses: the toggle that is on stays on.
    if (t->Interactable() && held.over) t->SetOn(t->group != nullptr || !t->IsOn());
  }
}

void InputRouter::Cancel(const Held& held) {
  if (Control* c = held.element->Get<Control>()) {
    c->Release(false);
  } else if (Slider* s = held.element->Get<Slider>()) {
    s->LetGo();
  } else if (Toggle* t = held.element->Get<Toggle>()) {
    t->LetGo(held.over);
  }
}

void InputRouter::CancelPointers() {
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& h : held) {
    if (StillInTree(h.element)) Cancel(h);
  }
}

void InputRouter::CancelPointer(PointerId id) {
  const auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
  if (it == held_.end()) return;
  const Held held = *it;
  held_.erase(it);
  if (StillInTree(held.element)) Cancel(held);
}

}  // namespace vorlune
