/*
 * Drives a tree of elements and their components through creation, frames and removal. Callbacks
 * may change the tree at almost any point, so work they ask for goes into queues: Enable fills
 * pendingStarts_, Remove fills pendingRemovals_, and Step drains both at fixed places in the
 * frame. The flags awake_, enabled_, started_ and destroyed_ on a component keep overlapping walks
 * from repeating a lifecycle call. Loops that call into components go by index, because a callback
 * may grow the vector being walked.
 */
#include "platform/scene.h"

#include <algorithm>

#include "platform/components.h"

namespace vorlune {

Scene::Scene(Platform platform, std::uint64_t seed) : platform_(platform), random_(seed) {}

Scene::~Scene() {
  tearingDown_ = true;
  // Every OnDisable runs before the first OnDestroy, and both before roots_ is cleared, so a
  // callback can still reach elements of other roots.
  for (std::size_t i = 0; i < roots_.size(); ++i)
    DisableTree(*roots_[i]);
  for (std::size_t i = 0; i < roots_.size(); ++i)
    DestroyTree(*roots_[i]);
  roots_.clear();
}

Element& Scene::AddRoot(std::string name) {
  // The vector holds pointers, so the returned reference stays valid when more roots are added.
  roots_.push_back(std::make_unique<Element>(*this, std::move(name), nullptr));
  return *roots_.back();
}

void Scene::Load() {
  loaded_ = true;
  // Sequences started from Awake or OnEnable measure their waits from this clock.
  scheduler_.SetClock(time_, frame_);
  for (std::size_t i = 0; i < roots_.size(); ++i)
    AwakeTree(*roots_[i]);
  for (std::size_t i = 0; i < roots_.size(); ++i)
    EnableTree(*roots_[i]);
  RunPendingStarts();
}

void Scene::Step(double dt_sec) {
  if (paused_) {
    // Game time stands still and nothing runs, but input still arrives: the return from the background is
    // input too.
    DeliverInput();
    ApplyRemovals();
    return;
  }
  time_ += dt_sec;
  ++frame_;
  scheduler_.SetClock(time_, frame_);
  RunPendingStarts();
  // Comparing a tick count with total time avoids a drifting remainder; the small tolerance
  // accepts a sum that rounding left just short. Two steps of 0.05 from zero run 2 ticks (0.02,
  // 0.04), then 3 (0.06, 0.08, 0.10).
  while (static_cast<double>(fixedTicks_ + 1) * kFixedTick <= time_ + 1e-9) {
    ++fixedTicks_;
    for (std::size_t i = 0; i < roots_.size(); ++i)
      FixedTick(static_cast<float>(kFixedTick), *roots_[i]);
  }
  DeliverInput();
  scheduler_.ResumeDue();
  ApplyRemovals();
}

void Scene::DeliverInput() {
  // Input posted while this runs waits for the next frame.
  std::vector<std::function<void()>> input;
  input.swap(pendingInput_);
  for (auto& deliver : input)
    deliver();
}

void Scene::OnAttached(Component& c) {
  // Before Load, and while Clone builds a copy, nothing runs here; AwakeTree picks the component
  // up later.
  if (!loaded_) return;
  c.awake_ = true;
  c.Awake();
  if (c.element_->ActiveInTree() && !c.element_->Leaving()) Enable(c);
}

void Scene::AwakeTree(Element& e) {
  for (std::size_t i = 0; i < e.components_.size(); ++i) {
    Component& c = *e.components_[i];
    if (c.awake_) continue;
    c.awake_ = true;
    c.Awake();
  }
  for (std::size_t i = 0; i < e.children_.size(); ++i)
    AwakeTree(*e.children_[i]);
}

void Scene::Enable(Component& c) {
  if (c.destroyed_ || c.enabled_) return;
  c.enabled_ = true;
  c.OnEnable();
  // A component switched off and on again before its Start is queued twice; RunPendingStarts skips
  // the second entry by started_.
  if (!c.started_) pendingStarts_.push_back(&c);
}

void Scene::EnableTree(Element& e) {
  if (!e.ActiveInTree() || e.Leaving()) return;
  EnableSubtree(e);
}

void Scene::EnableSubtree(Element& e) {
  if (!e.active_ || e.pendingRemoval_) return;
  for (std::size_t i = 0; i < e.components_.size(); ++i)
    Enable(*e.components_[i]);
  for (std::size_t i = 0; i < e.children_.size(); ++i)
    EnableSubtree(*e.children_[i]);
}

void Scene::DisableTree(Element& e) {
  for (std::size_t i = 0; i < e.components_.size(); ++i) {
    Component& c = *e.components_[i];
    if (!c.enabled_) continue;
    c.enabled_ = false;
    c.OnDisable();
  }
  for (std::size_t i = 0; i < e.children_.size(); ++i)
    DisableTree(*e.children_[i]);
}

void Scene::DestroyTree(Element& e) {
  for (std::size_t i = 0; i < e.components_.size(); ++i) {
    Component* c = e.components_[i].get();
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    c->OnDestroy();
    // Stopping comes after OnDestroy, so a sequence that OnDestroy starts for this component ends
    // too. The queue holds raw pointers, so the component must leave it before its memory goes.
    scheduler_.StopOwnedBy(c);
    std::erase(pendingStarts_, c);
  }
  for (std::size_t i = 0; i < e.children_.size(); ++i)
    DestroyTree(*e.children_[i]);
}

void Scene::RunPendingStarts() {
  // A Start that enables further components fills the emptied queue, and the loop starts those in
  // the same call.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      if (c->destroyed_ || !c->enabled_ || c->started_) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::FixedTick(float dt_sec, Element& e) {
  if (!e.active_) return;
  for (std::size_t i = 0; i < e.components_.size(); ++i) {
    Component& c = *e.components_[i];
    // A component enabled during a tick has not started yet, so its first FixedUpdate waits until
    // a later frame has called Start.
    if (c.enabled_ && c.started_) c.FixedUpdate(dt_sec);
  }
  for (std::size_t i = 0; i < e.children_.size(); ++i)
    FixedTick(dt_sec, *e.children_[i]);
}

void Scene::Remove(Element& element) {
  if (element.pendingRemoval_) return;
  // The mark also keeps EnableSubtree from enabling anything below this element until it is taken
  // out.
  element.pendingRemoval_ = true;
  pendingRemovals_.push_back(&element);
}

void Scene::ApplyRemovals() {
  // The removed subtrees are kept until every removal asked for meanwhile (by their own OnDisable or
  // OnDestroy, say) is done, so a later entry of the queue never points into freed memory; an entry under a
  // removed element leaves with it.
  std::vector<std::unique_ptr<Element>> removed;
  while (!pendingRemovals_.empty()) {
    std::vector<Element*> batch;
    batch.swap(pendingRemovals_);
    std::vector<Element*> tops;
    // With a parent and its child both queued, the child finds the parent's mark while climbing
    // and is dropped, so the subtree is torn down once, from the parent.
    for (Element* e : batch) {
      bool underRemoved = false;
      for (Element* p = e->parent_; p != nullptr && !underRemoved; p = p->parent_)
        underRemoved = p->pendingRemoval_;
      if (!underRemoved) tops.push_back(e);
    }
    for (Element* e : tops) {
      DisableTree(*e);
      DestroyTree(*e);
      auto& siblings = e->parent_ != nullptr ? e->parent_->children_ : roots_;
      // The search comes after the callbacks, which may have added siblings and so invalidated an
      // earlier iterator.
      const auto it = std::find_if(siblings.begin(), siblings.end(),
                                   [e](const std::unique_ptr<Element>& s) { return s.get() == e; });
      if (it == siblings.end()) continue;
      removed.push_back(std::move(*it));
      siblings.erase(it);
    }
  }
}

Element* Scene::Clone(const Element& original, Element& parent) {
  std::string refusal;
  std::function<void(const Element&)> check = [&](const Element& e) {
    for (std::size_t i = 0; i < e.components_.size() && refusal.empty(); ++i) {
      const std::string why = e.components_[i]->WhyNotClonable();
      if (!why.empty()) refusal = why + " (on " + e.Name() + ")";
    }
    for (std::size_t i = 0; i < e.children_.size() && refusal.empty(); ++i)
      check(*e.children_[i]);
  };
  // The whole template is checked before anything changes, so a refusal uses up no copy number.
  check(original);
  if (!refusal.empty()) {
    platform_.console.Error("Cannot copy " + original.Name() + ": " + refusal +
                            "; bind the callback to its target with Callback::On");
    return nullptr;
  }
  // Numbers count up per template name and are not reused after a removal: "Row" gives "Row#1",
  // then "Row#2".
  const int n = ++cloneCounts_[original.Name()];
  // Build the copy's tree and components first, then wire and awaken them together.
  const bool wasLoaded = loaded_;
  loaded_ = false;
  Element& copy = parent.AddChild(original.Name() + "#" + std::to_string(n));
  CloneMap map;
  std::function<void(const Element&, Element&)> copyTree = [&](const Element& from, Element& to) {
    map.Add(&from, &to);
    to.position = from.position;
    to.size = from.size;
    to.scale = from.scale;
    to.tag = from.tag;
    to.active_ = from.active_;
    for (const auto& c : from.components_) {
      auto dup = c->CloneComponent();
      map.Add(c.get(), dup.get());
      dup->element_ = &to;
      to.components_.push_back(std::move(dup));
    }
    for (const auto& child : from.children_)
      copyTree(*child, to.AddChild(child->Name()));
  };
  copyTree(original, copy);
  std::function<void(Element&)> rewire = [&](Element& e) {
    for (auto& c : e.components_)
      c->OnCloned(map);
    for (auto& child : e.children_)
      rewire(*child);
  };
  // Rewiring waits for the complete map, since a field may point at an element or component copied
  // later than its holder.
  rewire(copy);
  loaded_ = wasLoaded;
  // In a scene not yet loaded the copy stays dormant, and Load wakes it with the rest.
  if (loaded_) {
    AwakeTree(copy);
    EnableTree(copy);
  }
  return &copy;
}

Element* Scene::FindByName(std::string_view name) const {
  Element* found = nullptr;
  Walk([&](Element& e) {
    // The walk cannot stop early, so the null test keeps the first match in tree order; inactive
    // elements count too.
    if (found == nullptr && e.Name() == name) found = &e;
  });
  return found;
}

std::vector<Element*> Scene::FindActiveByTag(std::string_view tag) const {
  std::vector<Element*> found;
  Walk([&](Element& e) {
    if (e.tag == tag && e.ActiveInTree()) found.push_back(&e);
  });
  return found;
}

void Scene::Walk(const std::function<void(Element&)>& visit) const {
  std::function<void(Element&)> walk = [&](Element& e) {
    visit(e);
    // Children that visit adds below the element are visited in the same walk.
    for (std::size_t i = 0; i < e.children_.size(); ++i)
      walk(*e.children_[i]);
  };
  for (std::size_t i = 0; i < roots_.size(); ++i)
    walk(*roots_[i]);
}

std::shared_ptr<const AudioClip> Scene::AddClip(AudioClip clip) {
  clips_.push_back(std::make_shared<const AudioClip>(std::move(clip)));
  return clips_.back();
}

}  // namespace vorlune
