#include "screens/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/scene.h"
#include "platform/screen_geometry.h"

namespace vorlune {

namespace {

// Elements whose centres lie closer than this in height read as one row.
constexpr float kRowTolerance = 60.0f;
// A slider without whole numbers moves by this part of its range per key.
constexpr float kSliderSteps = 20.0f;

bool TakesFocus(const Element& e) {
  if (const Control* c = e.Get<Control>()) return c->Interactable();
  if (const Slider* s = e.Get<Slider>()) return s->Interactable();
  if (const Toggle* t = e.Get<Toggle>()) return t->Interactable();
  return false;
}

// The element's centre relative to the screen's centre, with the scales of its ancestors applied.
Vec2 CentreOf(const Element& e) {
  return BoxOnScreen(e, {}).centre;
}

// Where `wanted` lies in e's subtree: absent (or hidden, or leaving the tree), found, or found under a layer
// of its own (an element on the way from e down to it, both included, carries a ScreenLayer). `wanted` is
// only compared, never followed: it may have left the tree.
enum class Reach { Absent, Found, UnderALayer };
Reach Find(const Element& e, const Element* wanted) {
  if (!e.ActiveSelf() || e.PendingRemoval()) return Reach::Absent;
  Reach reach = Reach::Absent;
  if (&e == wanted) {
    reach = Reach::Found;
  } else {
    for (const auto& child : e.Children()) {
      reach = Find(*child, wanted);
      if (reach != Reach::Absent) break;
    }
  }
  return reach == Reach::Found && e.Get<ScreenLayer>() != nullptr ? Reach::UnderALayer : reach;
}

bool Unfocusable(const ScreenLayer& layer, const Element& e) {
  return std::find(layer.unfocusable.begin(), layer.unfocusable.end(), &e) != layer.unfocusable.end();
}

void Collect(const Element& e, const ScreenLayer& layer, std::vector<Element*>& out) {
  if (!e.ActiveSelf() || e.PendingRemoval()) return;
  if (&e != &layer.GetElement() && e.Get<ScreenLayer>() != nullptr) return;
  if (TakesFocus(e) && !Unfocusable(layer, e)) out.push_back(const_cast<Element*>(&e));
  for (const auto& child : e.Children())
    Collect(*child, layer, out);
}

}  // namespace

std::vector<Element*> ScreenLayer::FocusOrder() const {
  std::vector<Element*> found = Focusable();
  struct Placed {
    Element* element;
    Vec2 centre;
  };
  std::vector<Placed> placed;
  placed.reserve(found.size());
  for (Element* e : found)
    placed.push_back({e, CentreOf(*e)});
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.centre.y < b.centre.y; });
  // Rows from the top; each row, once gathered, left to right.
  for (std::size_t start = 0; start < placed.size();) {
    std::size_t end = start + 1;
    while (end < placed.size() && placed[end].centre.y - placed[start].centre.y < kRowTolerance)
      ++end;
    std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(start),
                     placed.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Placed& a, const Placed& b) { return a.centre.x < b.centre.x; });
    start = end;
  }
  std::vector<Element*> order;
  order.reserve(placed.size());
  for (const Placed& p : placed)
    order.push_back(p.element);
  return order;
}

std::vector<Element*> ScreenLayer::Focusable() const {
  std::vector<Element*> found;
  if (IsActive()) Collect(GetElement(), *this, found);
  return found;
}

Element* ScreenLayer::Focused() const {
  Element* wanted = focus_ != nullptr ? focus_ : (cleared_ ? nullptr : initialFocus);
  const Element& root = GetElement();
  if (wanted == nullptr || !IsActive() || root.PendingRemoval()) return nullptr;
  // The elements Focusable() would gather are looked through for it, without gathering them.
  bool found = wanted == &root;
  for (std::size_t i = 0; !found && i < root.Children().size(); ++i) {
    const Reach reach = Find(*root.Children()[i], wanted);
    if (reach == Reach::UnderALayer) return nullptr;
    found = reach == Reach::Found;
  }
  return found && TakesFocus(*wanted) && !Unfocusable(*this, *wanted) ? wanted : nullptr;
}

void KeyNavigator::Start() {
  layers_ = GetScene().AllOfKind<ScreenLayer>();
}

ScreenLayer* KeyNavigator::TopLayer() const {
  ScreenLayer* top = nullptr;
  for (ScreenLayer* layer : layers_) {
    if (layer->IsActive()) top = layer;
  }
  return top;
}

int KeyNavigator::OpenLayers() const {
  int open = 0;
  for (const ScreenLayer* layer : layers_) {
    if (layer != board && layer->IsActive()) ++open;
  }
  return open;
}

Element* KeyNavigator::Focused() const {
  const ScreenLayer* top = TopLayer();
  return top != nullptr && top != board ? top->Focused() : nullptr;
}

void KeyNavigator::ClearFocus() {
  if (ScreenLayer* top = TopLayer()) top->ClearFocus();
}

void KeyNavigator::Hold(NavKey key, Control* control) {
  const auto k = static_cast<std::size_t>(key);
  if (held_[k] != nullptr) held_[k]->Release();
  held_[k] = control;
  if (control != nullptr) control->Press();
}

void KeyNavigator::MoveFocus(ScreenLayer& layer, int step) {
  const std::vector<Element*> order = layer.FocusOrder();
  if (order.empty()) return;
  const Element* current = layer.Focused();
  const auto at = std::find(order.begin(), order.end(), current);
  if (current == nullptr || at == order.end()) {
    layer.SetFocus(step > 0 ? order.front() : order.back());
    return;
  }
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const std::ptrdiff_t next = ((at - order.begin()) + step + n) % n;
  layer.SetFocus(order[static_cast<std::size_t>(next)]);
}

void KeyNavigator::PressFocused(Element& focused) {
  if (Control* c = focused.Get<Control>()) {
    // Pressed and let go at once: the press may close the screen, or remove the control, before the key
    // goes up. The pressed look still shows for its least time.
    c->Press();
    c->Release();
  } else if (Toggle* t = focused.Get<Toggle>()) {
    // As a tap: in a group the toggle chooses (the one that is on stays on).
    if (t->Interactable()) t->SetOn(t->group != nullptr || !t->IsOn());
  }
}

void KeyNavigator::KeyDown(NavKey key) {
  ScreenLayer* top = TopLayer();
  if (top == nullptr) return;
  const bool onBoard = top == board;
  switch (key) {
    case NavKey::Button0:
    case NavKey::Button1:
    case NavKey::Button2:
    case NavKey::Button3:
      if (onBoard) Hold(key, gameButtons[static_cast<std::size_t>(key)]);
      return;
    case NavKey::Centre:
    case NavKey::Enter:
      if (onBoard) {
        for (Control* c : centre) {
          if (c != nullptr && c->IsActive()) {
            Hold(key, c);
            return;
          }
        }
      } else if (key == NavKey::Enter) {
        if (Element* focused = top->Focused()) PressFocused(*focused);
      }
      return;
    case NavKey::Back:
      if (top->back != nullptr) {
        top->back->Press();
        top->back->Release();
      }
      return;
    case NavKey::Left:
    case NavKey::Right:
      if (onBoard) return;
      if (Element* focused = top->Focused()) {
        if (Slider* s = focused->Get<Slider>()) {
          const float step = s->WholeNumbers() ? 1.0f : (s->Max() - s->Min()) / kSliderSteps;
          s->SetValue(s->Value() + (key == NavKey::Right ? step : -step));
          return;
        }
      }
      MoveFocus(*top, key == NavKey::Right ? 1 : -1);
      return;
    case NavKey::Up:
    case NavKey::Down:
      if (!onBoard) MoveFocus(*top, key == NavKey::Down ? 1 : -1);
      return;
  }
}

void KeyNavigator::KeyUp(NavKey key) {
  const auto k = static_cast<std::size_t>(key);
  if (Control* held = std::exchange(held_[k], nullptr)) held->Release();
}

}  // namespace vorlune
