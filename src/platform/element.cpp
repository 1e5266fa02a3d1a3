/*
 * Links components to the scene through their element and keeps the tree's active state. An
 * element counts as active only when it and its ancestors are all switched on, so SetActive
 * compares that answer before and after a change and has the scene enable or disable the subtree
 * when it differs.
 */
#include "platform/element.h"

#include "platform/scene.h"

namespace vorlune {

Scene& Component::GetScene() const {
  // The element is set by Attach, so this cannot be called from a component's constructor.
  return element_->GetScene();
}

bool Component::IsActive() const {
  return element_ != nullptr && element_->ActiveInTree();
}

SequenceHandle Component::StartSequence(Sequence sequence) {
  if (destroyed_) return {};
  return GetScene().Sequences().Start(std::move(sequence), this);
}

void Component::NoteRaised(std::string_view name, const std::string& argument) const {
  if (SceneObserver* o = GetScene().Observer()) o->OnEventRaised(name, argument);
}

void Component::StopSequence(SequenceHandle handle) {
  GetScene().Sequences().Stop(handle);
}

Element::Element(Scene& scene, std::string name, Element* parent)
    : scene_(&scene), name_(std::move(name)), parent_(parent) {}

Element::~Element() = default;

Element& Element::AddChild(std::string name) {
  children_.push_back(std::make_unique<Element>(*scene_, std::move(name), this));
  return *children_.back();
}

bool Element::ActiveInTree() const {
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    if (!e->active_) return false;
  }
  return true;
}

bool Element::Leaving() const {
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    if (e->pendingRemoval_) return true;
  }
  return false;
}

void Element::SetActive(bool active) {
  if (active_ == active) return;
  // Must be read before the flag changes. Switching on a child of an inactive parent gives false
  // both times: the observer hears of the flag, but no component is enabled.
  const bool before = ActiveInTree();
  active_ = active;
  if (SceneObserver* o = scene_->Observer()) o->OnActiveChanged(*this, active);
  if (!scene_->Loaded()) return;
  const bool after = ActiveInTree();
  if (before == after) return;
  if (after) {
    scene_->EnableTree(*this);
  } else {
    scene_->DisableTree(*this);
  }
}

void Element::Attach(std::unique_ptr<Component> component) {
  component->element_ = this;
  components_.push_back(std::move(component));
  scene_->OnAttached(*components_.back());
}

}  // namespace vorlune
