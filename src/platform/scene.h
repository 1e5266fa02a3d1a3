// The scene: the screen tree, game time, the fixed tick, the sequence scheduler, the random generator and the
// platform services.
//
// One frame (Step): advance game time by the frame's delta; run pending Start calls; run fixed ticks of
// 0.02 s until fixed time has caught up, each calling FixedUpdate on active components in tree order; deliver
// the input posted since the last frame (PostInput), in the order it was posted; resume the timed sequences
// that are due; apply the removals asked for during the frame. Every front end, the runner and the tests hand
// input to the game this one way. While paused a frame only delivers input (and applies the removals it
// asks for): game time stands still.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/colour.h"
#include "platform/element.h"
#include "platform/random.h"
#include "platform/sequence.h"
#include "platform/services.h"

namespace vorlune {

// Watches what the game does to the screen; the headless trace and the renderer's caches listen here.
class SceneObserver {
 public:
  virtual ~SceneObserver() = default;
  virtual void OnActiveChanged(const Element& /*element*/, bool /*active*/) {}
  virtual void OnTextChanged(const Element& /*element*/, const std::string& /*text*/) {}
  virtual void OnColourChanged(const Element& /*element*/, const Colour& /*colour*/) {}
  virtual void OnEventRaised(std::string_view /*name*/, const std::string& /*argument*/) {}
  virtual void OnDiagnostic(std::string_view /*line*/) {}
};

class Scene {
 public:
  static constexpr double kFixedTick = 0.02;

  Scene(Platform platform, std::uint64_t seed);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  Element& AddRoot(std::string name);
  const std::vector<std::unique_ptr<Element>>& Roots() const { return roots_; }

  // Creation, activation and scene start of everything built so far, at the current game time.
  void Load();
  bool Loaded() const { return loaded_; }

  void Step(double dt_sec);
  // The longest step a front end gives a frame: a longer stall does not jump the game ahead.
  static constexpr double kLongestStep_sec = 0.1;
  // Queues input (a pointer going down, a key, a control's press) for the input step of the next frame.
  void PostInput(std::function<void()> input) { pendingInput_.push_back(std::move(input)); }
  // While paused (the app is in the background) game time stands still; input is still delivered.
  void SetPaused(bool paused) { paused_ = paused; }

  double Time() const { return time_; }
  // True while the scene is being destroyed (components' OnDisable and OnDestroy run then too).
  bool TearingDown() const { return tearingDown_; }
  std::uint64_t FrameCount() const { return frame_; }
  // Fixed ticks run so far.
  std::uint64_t FixedTicks() const { return fixedTicks_; }

  // Copies a template under a parent: the copy gets fresh components (Awake at once, Start before its next
  // frame). The copy is named after the template with "#n" appended. Fields that point inside the template
  // (a control's pressed look, a toggle's group, a callback's target) point at the copy's counterparts. A
  // template that holds what cannot be pointed so (a callback made from a plain function) is refused with a
  // console error: nothing is copied and the answer is null.
  Element* Clone(const Element& original, Element& parent);
  // Removes an element with its subtree at the end of the frame. Safe to ask from anywhere (lifecycle calls,
  // sequences, input, other removals); asked again, or for an element inside a removed one, it does nothing
  // more.
  void Remove(Element& element);

  Element* FindByName(std::string_view name) const;
  std::vector<Element*> FindActiveByTag(std::string_view tag) const;
  template <typename T>
  T* FirstActive() const {
    T* found = nullptr;
    Walk([&](Element& e) {
      if (found != nullptr || !e.ActiveInTree()) return;
      found = e.Get<T>();
    });
    return found;
  }
  template <typename T>
  std::vector<T*> AllOfKind() const {
    std::vector<T*> found;
    Walk([&](Element& e) {
      for (const auto& c : e.Components()) {
        if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
      }
    });
    return found;
  }
  // Every element in tree order (depth first, parents before children).
  void Walk(const std::function<void(Element&)>& visit) const;

  Scheduler& Sequences() { return scheduler_; }
  Random& Rand() { return random_; }
  const Platform& Services() const { return platform_; }

  void SetObserver(SceneObserver* observer) { observer_ = observer; }
  SceneObserver* Observer() const { return observer_; }

  // Clips live as long as the scene; components refer to them by pointer.
  std::shared_ptr<const AudioClip> AddClip(AudioClip clip);

 private:
  friend class Element;
  friend class Component;

  void AwakeTree(Element& root);
  void EnableTree(Element& root);
  void EnableSubtree(Element& root);  // EnableTree below an element known to be active in the tree
  void DisableTree(Element& root);
  void DestroyTree(Element& root);
  void Enable(Component& c);
  void RunPendingStarts();
  void DeliverInput();
  void FixedTick(float dt_sec, Element& element);
  void ApplyRemovals();
  void OnAttached(Component& c);

  Platform platform_;
  Random random_;
  Scheduler scheduler_;
  std::vector<std::unique_ptr<Element>> roots_;
  std::vector<Component*> pendingStarts_;
  std::vector<Element*> pendingRemovals_;
  std::vector<std::function<void()>> pendingInput_;
  std::vector<std::shared_ptr<const AudioClip>> clips_;
  SceneObserver* observer_ = nullptr;
  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  std::uint64_t fixedTicks_ = 0;
  std::unordered_map<std::string, int> cloneCounts_;
  bool loaded_ = false;
  bool paused_ = false;
  bool tearingDown_ = false;
};

}  // namespace vorlune
