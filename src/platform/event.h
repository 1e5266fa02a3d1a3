// Static multicast events.
//
// A `StaticEvent` is one handler list for a whole class (declare it `static inline`). Subscribing appends a
// handler, unsubscribing removes the last-added equal handler (nothing when there is none), raising calls
// every handler in subscription order, synchronously. The list is an immutable value that subscribe and
// unsubscribe replace as a whole by compare-and-swap, so they stay safe from any thread; raising walks the
// list it loaded.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/threads.h"

namespace vorlune {

// A target object plus one of its member functions. Two delegates are equal when both the target and the
// method are the same: every method gets its own thunk, so comparing the thunk compares the method.
template <typename... Args>
class Delegate {
 public:
  template <auto Method, typename T>
  static Delegate Bind(T* target) {
    return Delegate(target, [](void* t, Args... args) { (static_cast<T*>(t)->*Method)(args...); });
  }

  void operator()(Args... args) const { thunk_(target_, args...); }
  friend bool operator==(const Delegate&, const Delegate&) = default;

 private:
  using Thunk = void (*)(void*, Args...);
  Delegate(void* target, Thunk thunk) : target_(target), thunk_(thunk) {}

  void* target_;
  Thunk thunk_;
};

template <typename... Args>
class StaticEvent {
 public:
  using Handler = Delegate<Args...>;

  explicit constexpr StaticEvent(std::string_view name) : name_(name) {}
  StaticEvent(const StaticEvent&) = delete;
  StaticEvent& operator=(const StaticEvent&) = delete;

  std::string_view Name() const { return name_; }

  void Subscribe(Handler h) {
    Update([&](List& list) { list.push_back(h); });
  }

  void Unsubscribe(Handler h) {
    Update([&](List& list) {
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == h) {
          list.erase(std::next(it).base());
          return;
        }
      }
    });
  }

  void Raise(Args... args) const {
    const auto list = AtomicLoad(handlers_);
    if (!list) return;
    for (const Handler& h : *list)
      h(args...);
  }

  std::size_t HandlerCount() const {
    const auto list = AtomicLoad(handlers_);
    return list ? list->size() : 0;
  }

 private:
  using List = std::vector<Handler>;

  template <typename Edit>
  void Update(Edit edit) {
    auto current = AtomicLoad(handlers_);
    for (;;) {
      auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
      edit(*next);
      std::shared_ptr<const List> replacement = std::move(next);
      if (AtomicCompareExchange(handlers_, current, std::move(replacement))) return;
    }
  }

  std::string_view name_;
  mutable std::shared_ptr<const List> handlers_;
};

}  // namespace vorlune
