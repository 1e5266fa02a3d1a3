// The few thread primitives the core uses, in one place.
//
// Natively the core is reached from more than one thread (online services may answer on threads of their own,
// handlers subscribe from any thread), so these are a plain mutex, the id of the thread that made an object,
// and the atomic load and compare-and-swap of a shared_ptr. The WebAssembly build runs on one thread and its
// C++ library is built without thread support (no <mutex>, no <thread>, no atomic shared_ptr), so there they
// do nothing: every caller is the thread that made the object.
#pragma once

#include <memory>
#include <utility>

#if defined(__wasi__)
#define VORLUNE_SINGLE_THREAD 1
#else
#include <atomic>
#include <mutex>
#include <thread>
#endif

namespace vorlune {

#ifdef VORLUNE_SINGLE_THREAD

class PlainLock {
 public:
  void lock() {}
  void unlock() {}
};

class ScopedLock {
 public:
  explicit ScopedLock(PlainLock& /*lock*/) {}
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
};

class OwnerThread {
 public:
  bool IsCurrent() const { return true; }
};

template <typename T>
std::shared_ptr<T> AtomicLoad(const std::shared_ptr<T>& shared) {
  return shared;
}

template <typename T>
bool AtomicCompareExchange(std::shared_ptr<T>& shared, std::shared_ptr<T>& expected,
                           std::shared_ptr<T> desired) {
  if (shared != expected) {
    expected = shared;
    return false;
  }
  shared = std::move(desired);
  return true;
}

#else

using PlainLock = std::mutex;
using ScopedLock = std::lock_guard<std::mutex>;

// Remembers the thread that made it.
class OwnerThread {
 public:
  OwnerThread() : owner_(std::this_thread::get_id()) {}
  bool IsCurrent() const { return std::this_thread::get_id() == owner_; }

 private:
  std::thread::id owner_;
};

template <typename T>
std::shared_ptr<T> AtomicLoad(const std::shared_ptr<T>& shared) {
  return std::atomic_load(&shared);
}

// A weak compare-and-swap: may fail spuriously, so call it in a loop.
template <typename T>
bool AtomicCompareExchange(std::shared_ptr<T>& shared, std::shared_ptr<T>& expected,
                           std::shared_ptr<T> desired) {
  return std::atomic_compare_exchange_weak(&shared, &expected, std::move(desired));
}

#endif

}  // namespace vorlune
