// CallbackInbox: brings the answers of an online service back to the main thread, and only while their owner
// lives.
//
// A facade wraps every callback it hands to a backend with Wrap. When the wrapped callback is called on the
// main thread (the thread that built the inbox), it runs at once; called on any other thread, it is queued
// and runs when the owner drains the inbox on the main thread (the facades drain on their fixed tick). Once
// the inbox is gone (its owner was removed) every later call is dropped, so a late answer never reaches a
// dead component.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/threads.h"

namespace vorlune {

class CallbackInbox {
 public:
  CallbackInbox() : state_(std::make_shared<State>()) {}
  // A copied component gets an inbox of its own: answers meant for the original never reach the copy.
  CallbackInbox(const CallbackInbox& /*other*/) : CallbackInbox() {}
  CallbackInbox& operator=(const CallbackInbox&) = delete;
  ~CallbackInbox() { state_->Close(); }

  // A callback that is safe to call from any thread, any number of times, also after the owner is gone.
  template <typename... Args, typename F>
  std::function<void(Args...)> Wrap(F f) const {
    return [state = state_, f = std::move(f)](Args... args) { state->Deliver([f, args...] { f(args...); }); };
  }

  // Runs the callbacks that arrived on other threads, in arrival order. Main thread only.
  void Drain() {
    if (!state_->pending.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> batch;
    {
      ScopedLock lock(state_->mutex);
      batch.swap(state_->queue);
      state_->pending.store(false, std::memory_order_release);
    }
    for (auto& call : batch)
      call();
  }

  bool HasPending() const { return state_->pending.load(std::memory_order_acquire); }

 private:
  struct State {
    PlainLock mutex;
    std::vector<std::function<void()>> queue;
    const OwnerThread mainThread;
    bool open = true;  // written under the mutex, on the main thread only
    std::atomic<bool> pending{false};

    void Deliver(std::function<void()> call) {
      if (mainThread.IsCurrent()) {
        if (open) call();
        return;
      }
      ScopedLock lock(mutex);
      if (!open) return;
      queue.push_back(std::move(call));
      pending.store(true, std::memory_order_release);
    }

    void Close() {
      ScopedLock lock(mutex);
      open = false;
      queue.clear();
      pending.store(false, std::memory_order_release);
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace vorlune
