#include "platform/sequence.h"

#include <algorithm>
#include <cassert>

namespace vorlune {

namespace {
// Game time is a sum of frame deltas; a wait that is over by less than this counts as over.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

Sequence::Awaiter Sequence::promise_type::await_transform(WaitSeconds wait) {
  resumeAt = scheduler->Now() + wait.seconds;
  waitsForFrame = false;
  return Awaiter{*this};
}

Sequence::Awaiter Sequence::promise_type::await_transform(NextFrame) {
  resumeFrame = scheduler->Frame();
  waitsForFrame = true;
  return Awaiter{*this};
}

Scheduler::~Scheduler() {
  for (Slot& s : slots_) {
    if (s.handle) s.handle.destroy();
  }
}

SequenceHandle Scheduler::Start(Sequence sequence, const void* owner) {
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  h.promise().scheduler = this;
  const std::uint64_t id = nextId_++;
  slots_.push_back(Slot{h, id, owner});
  Resume(slots_.size() - 1);
  if (loopDepth_ == 0) Compact();
  return SequenceHandle{id};
}

void Scheduler::Resume(std::size_t index) {
  // The vector may grow while the sequence runs (it may start others), so the slot is looked up again
  // afterwards.
  const std::uint64_t id = slots_[index].id;
  Sequence::Handle h = slots_[index].handle;
  slots_[index].running = true;
  ++loopDepth_;
  h.resume();
  --loopDepth_;
  Slot* slot = Find(id);
  assert(slot != nullptr);
  slot->running = false;
  if (h.done() || slot->stopRequested) {
    h.destroy();
    slot->handle = {};
  }
}

void Scheduler::Stop(SequenceHandle handle) {
  if (!handle) return;
  Slot* slot = Find(handle.id);
  if (slot == nullptr || !slot->handle) return;
  if (slot->running) {
    slot->stopRequested = true;  // destroyed as soon as it hands control back
    return;
  }
  slot->handle.destroy();
  slot->handle = {};
  if (loopDepth_ == 0) Compact();
}

void Scheduler::StopOwnedBy(const void* owner) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].owner == owner && slots_[i].handle) Stop(SequenceHandle{slots_[i].id});
  }
}

bool Scheduler::IsRunning(SequenceHandle handle) const {
  const Slot* slot = Find(handle.id);
  return slot != nullptr && slot->handle && !slot->stopRequested;
}

void Scheduler::ResumeDue() {
  ++loopDepth_;
  const std::uint64_t lastId = nextId_ - 1;  // sequences started from here on wait for the next call
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.handle || s.id > lastId || s.running) continue;
    const auto& p = s.handle.promise();
    const bool due = p.waitsForFrame ? frame_ > p.resumeFrame : now_ + kTimeEpsilon >= p.resumeAt;
    if (due) Resume(i);
  }
  --loopDepth_;
  if (loopDepth_ == 0) Compact();
}

std::size_t Scheduler::Count() const {
  return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(),
                                                [](const Slot& s) { return s.handle && !s.stopRequested; }));
}

void Scheduler::Compact() {
  std::erase_if(slots_, [](const Slot& s) { return !s.handle; });
}

Scheduler::Slot* Scheduler::Find(std::uint64_t id) {
  for (Slot& s : slots_) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

const Scheduler::Slot* Scheduler::Find(std::uint64_t id) const {
  for (const Slot& s : slots_) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

}  // namespace vorlune
