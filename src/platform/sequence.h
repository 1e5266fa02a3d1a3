// Timed sequences: C++20 coroutines resumed by the scene's scheduler.
//
//   Sequence Blink(Element* e) {
//     e->SetActive(true);
//     co_await WaitSeconds{0.4};
//     e->SetActive(false);
//   }
//
// Starting a sequence runs it at once up to its first co_await. `WaitSeconds{n}` resumes on the first frame
// whose game time is at least n past the moment of the wait; `NextFrame{}` resumes on the next frame. A
// sequence can also await another one (`co_await Child();`): the child runs at once up to its first wait, as
// a started one does, and the parent goes on when the child has finished: at once, in the same step, when the
// child never waits, else in the frame the child finishes, right after it. Stopping a sequence ends it for
// good with the children it awaits, and frees their frames; a handle that outlives its sequence is safe to
// stop. Sequences are resumed only from the scheduler's own loop (a finished child's parent too, never from
// inside the child's step), in the order they were started; a child takes its parent's place in that order.
// Give an awaited child named values, not a conditional expression: GCC 12 hands the child a broken copy of
// the temporary such an expression makes inside a co_await.
//
// Coroutines take their parameters by value, and member coroutines are owned by their component, which stops
// them when it is removed.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/coroutine.h"

namespace vorlune {

class Scheduler;

struct WaitSeconds {
  double seconds;
};
struct NextFrame {};

class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct Awaiter {
    bool ready = false;  // an awaited child that finished without waiting
    bool await_ready() const noexcept { return ready; }
    void await_suspend(Handle) const noexcept {}
    void await_resume() const noexcept {}
  };

  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::uint64_t id = 0;           // the scheduler's name for this sequence
    double resumeAt = 0.0;          // game time at which a WaitSeconds is over
    std::uint64_t resumeFrame = 0;  // frame after which a NextFrame is over
    bool waitsForFrame = false;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }

    Awaiter await_transform(WaitSeconds wait);
    Awaiter await_transform(NextFrame);
    Awaiter await_transform(Sequence child);
  };

  Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Sequence& operator=(Sequence&&) = delete;
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

 private:
  friend class Scheduler;
  explicit Sequence(Handle h) : handle_(h) {}
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

  Handle handle_;
};

// Names one started sequence; 0 names none.
struct SequenceHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs the sequence up to its first wait and keeps it until it finishes or is stopped.
  SequenceHandle Start(Sequence sequence, const void* owner);
  // Ends the sequence for good; nothing when it has already finished.
  void Stop(SequenceHandle handle);
  void StopOwnedBy(const void* owner);

  // The scene moves the clock at the start of every frame; waits are measured from it.
  void SetClock(double now, std::uint64_t frame) {
    now_ = now;
    frame_ = frame;
  }
  // Resumes, in start order, every sequence whose wait is over. Sequences started during this call wait for
  // the next one.
  void ResumeDue();

  double Now() const { return now_; }
  std::uint64_t Frame() const { return frame_; }
  // The game time at which the next ResumeDue resumes a sequence: Now() when one waits for the next frame,
  // infinity when none waits at all (a front end may sleep until then when nothing else is due).
  double NextDue() const;
  std::size_t Count() const;

 private:
  struct Slot {
    Sequence::Handle handle;
    std::uint64_t id = 0;
    const void* owner = nullptr;
    std::uint64_t parent = 0;     // the sequence that awaits this one, 0 for a started one
    std::uint64_t waitingOn = 0;  // the child this one awaits
    bool running = false;
    bool stopRequested = false;
  };

  friend struct Sequence::promise_type;

  // Runs an awaited child up to its first wait; true when it has finished already.
  bool AwaitChild(Sequence child, std::uint64_t parentId);
  // Resumes the sequence, and then, while one finishes, the parent that awaits it.
  void Resume(std::size_t index);
  // Ends a sequence with the children it awaits; a child that ends unfinished ends its parent too.
  void End(std::uint64_t id);
  void Compact();
  Slot* Find(std::uint64_t id);

  std::vector<Slot> slots_;
  std::uint64_t nextId_ = 1;
  double now_ = 0.0;
  std::uint64_t frame_ = 0;
  int loopDepth_ = 0;
};

}  // namespace vorlune
