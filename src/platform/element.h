// The screen tree: elements carry components; the scene drives the components' lifecycle.
//
// Lifecycle of a component, called only by the tree:
//   Awake        once, when it is created (for the layout's components: when the scene loads)
//   OnEnable     each time its element becomes active in the tree
//   Start        once, before its first frame (or, while the scene loads, right after every OnEnable)
//   FixedUpdate  on every fixed tick while active, with the tick's length in seconds
//   OnDisable    each time its element stops being active in the tree, and before it is removed
//   OnDestroy    once, when it is removed
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/sequence.h"

namespace vorlune {

class Element;
class Scene;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// Maps the elements and components of a template to those of its copy, so a copied component can rewire
// fields that point inside the template.
class CloneMap {
 public:
  template <typename T>
  T* Map(T* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? original : static_cast<T*>(it->second);
  }
  // True for the template's own elements and components.
  bool Has(const void* original) const { return map_.contains(original); }
  void Add(const void* original, void* copy) { map_[original] = copy; }

 private:
  std::unordered_map<const void*, void*> map_;
};

// A built-in component's notification. Made from a plain function it refers to nothing that cloning could
// point elsewhere, so a template holding one cannot be copied; bound to a target (`On`), it calls the
// function with that target, and the copy of a template that holds the target calls it with the copy's
// counterpart (a target outside the template stays).
template <typename... Args>
class Callback {
 public:
  Callback() = default;
  Callback(std::function<void(Args...)> f) {  // implicit: assigned from plain functions
    if (f) call_ = [f = std::move(f)](void*, Args... args) { f(args...); };
  }
  template <typename F>
  requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback> &&
           !std::is_same_v<std::decay_t<F>, std::function<void(Args...)>>)
      Callback(F f)  // implicit, as above
      : call_([f = std::move(f)](void*, Args... args) { f(args...); }) {}

  template <typename T, typename F>
  static Callback On(T& target, F f) {
    Callback c;
    c.target_ = const_cast<std::remove_const_t<T>*>(&target);
    c.call_ = [f = std::move(f)](void* t, Args... args) { f(*static_cast<T*>(t), args...); };
    return c;
  }

  explicit operator bool() const { return static_cast<bool>(call_); }
  void operator()(Args... args) const {
    if (call_) call_(target_, args...);
  }
  // False for a plain function: what it refers to is hidden from cloning.
  bool Clonable() const { return !call_ || target_ != nullptr; }
  void OnCloned(const CloneMap& map) { target_ = map.Map(target_); }

 private:
  std::function<void(void*, Args...)> call_;
  void* target_ = nullptr;
};

class Component {
 public:
  virtual ~Component() = default;
  Component& operator=(const Component&) = delete;

  Element& GetElement() const { return *element_; }
  Scene& GetScene() const;
  // Active when its element is active in the tree.
  bool IsActive() const;

 protected:
  Component() = default;
  // A copy (see Element cloning) starts a life of its own: it shares no lifecycle state with the original.
  Component(const Component&) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate(float /*dt_sec*/) {}
  virtual void OnDestroy() {}
  // After a copy: point fields that referred inside the template at the copy's own elements and components.
  virtual void OnCloned(const CloneMap& /*map*/) {}
  // Why this component cannot be copied (a field cloning cannot point at the copy's counterpart), or empty.
  virtual std::string WhyNotClonable() const { return {}; }

  // Timed sequences owned by this component; they stop when it is removed.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle handle);

  // Raises a static event and lets the scene's observer see it.
  template <typename... Args>
  void Raise(const StaticEvent<Args...>& event, Args... args) const {
    std::string argument;
    ((argument += (argument.empty() ? "" : " ") + std::to_string(args)), ...);
    NoteRaised(event.Name(), argument);
    event.Raise(args...);
  }

 private:
  friend class Element;
  friend class Scene;
  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  void NoteRaised(std::string_view name, const std::string& argument) const;

  Element* element_ = nullptr;
  bool awake_ = false;
  bool enabled_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

// Base of concrete components: gives them the copy that cloning needs.
template <typename Derived>
class ComponentOf : public Component {
 private:
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

class Element {
 public:
  Element(Scene& scene, std::string name, Element* parent);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  ~Element();

  const std::string& Name() const { return name_; }
  Scene& GetScene() const { return *scene_; }
  Element* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Element>>& Children() const { return children_; }

  Element& AddChild(std::string name);

  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }

  template <typename T>
  T* Get() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // The element's own active flag; components see the tree's answer (ActiveInTree).
  void SetActive(bool active);
  bool ActiveSelf() const { return active_; }
  bool ActiveInTree() const;

  Vec3 position;       // the centre, relative to the parent's centre (a root's: to the screen's), y down
  Vec2 size;           // the element's box, logical units (for drawing and hit tests)
  float scale = 1.0f;  // uniform scale
  std::string tag;

  void KeepAcrossLoads() { keptAcrossLoads_ = true; }
  bool KeptAcrossLoads() const { return keptAcrossLoads_; }
  bool PendingRemoval() const { return pendingRemoval_; }
  // True when it or an element above it is to be removed: nothing in it comes to life any more.
  bool Leaving() const;

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);

  Scene* scene_;
  std::string name_;
  Element* parent_;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool keptAcrossLoads_ = false;
  bool pendingRemoval_ = false;
};

}  // namespace vorlune
