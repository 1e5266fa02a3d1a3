#include "platform/sequence.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace vorlune {

namespace {
// Game time is a sum of frame deltas; a wait that is over by less than this counts as over.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

Sequence::Awaiter Sequence::promise_type::await_transform(WaitSeconds wait) {
  resumeAt = scheduler->Now() + wait.seconds;
  waitsForFrame = false;
  return Awaiter{};
}

Sequence::Awaiter Sequence::promise_type::await_transform(NextFrame) {
  resumeFrame = scheduler->Frame();
  waitsForFrame = true;
  return Awaiter{};
}

Sequence::Awaiter Sequence::promise_type::await_transform(Sequence child) {
  return Awaiter{scheduler->AwaitChild(std::move(child), id)};
}

Scheduler::~Scheduler() {
  for (Slot& s : slots_) {
    if (s.handle) s.handle.destroy();
  }
}

SequenceHandle Scheduler::Start(Sequence sequence, const void* owner) {
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  const std::uint64_t id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  slots_.push_back(Slot{h, id, owner});
  Resume(slots_.size() - 1);
  if (loopDepth_ == 0) Compact();
  return SequenceHandle{id};
}

bool Scheduler::AwaitChild(Sequence child, std::uint64_t parentId) {
  Sequence::Handle h = child.Release();
  if (!h) return true;
  const std::uint64_t id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  // Right after its parent, so that it is resumed where the parent would have been.
  const auto parent =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.id == parentId; });
  assert(parent != slots_.end());
  const void* owner = parent->owner;
  parent->waitingOn = id;
  const auto at = slots_.insert(parent + 1, Slot{h, id, owner, parentId});
  Resume(static_cast<std::size_t>(at - slots_.begin()));
  const Slot* p = Find(parentId);
  return p->waitingOn == 0 && !p->stopRequested;
}

void Scheduler::Resume(std::size_t index) {
  // The vector may grow while a sequence runs (it may start or await others), so slots are looked up by id.
  std::uint64_t id = slots_[index].id;
  for (;;) {
    Slot* slot = Find(id);
    const Sequence::Handle h = slot->handle;
    slot->running = true;
    ++loopDepth_;
    h.resume();
    --loopDepth_;
    slot = Find(id);
    assert(slot != nullptr);
    slot->running = false;
    if (slot->stopRequested) {
      End(id);
      return;
    }
    if (!h.done()) return;
    h.destroy();
    slot->handle = {};
    Slot* parent = slot->parent != 0 ? Find(slot->parent) : nullptr;
    if (parent == nullptr || !parent->handle || parent->waitingOn != id) return;
    parent->waitingOn = 0;
    if (parent->running) return;  // it finished at once: the parent, which is awaiting it, goes on by itself
    id = parent->id;
  }
}

void Scheduler::End(std::uint64_t id) {
  Slot* slot = Find(id);
  if (slot == nullptr || !slot->handle) return;
  if (slot->running) {
    slot->stopRequested = true;  // ended as soon as it hands control back
    return;
  }
  slot->handle.destroy();
  slot->handle = {};
  const std::uint64_t child = slot->waitingOn;
  const std::uint64_t parent = slot->parent;
  slot->waitingOn = 0;
  if (child != 0) End(child);
  if (parent != 0) {
    const Slot* p = Find(parent);
    if (p != nullptr && p->waitingOn == id) End(parent);
  }
}

void Scheduler::Stop(SequenceHandle handle) {
  if (!handle) return;
  End(handle.id);
  if (loopDepth_ == 0) Compact();
}

void Scheduler::StopOwnedBy(const void* owner) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].owner == owner && slots_[i].handle) End(slots_[i].id);
  }
  if (loopDepth_ == 0) Compact();
}

void Scheduler::ResumeDue() {
  ++loopDepth_;
  const std::uint64_t lastId = nextId_ - 1;  // sequences started from here on wait for the next call
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.handle || s.id > lastId || s.running || s.waitingOn != 0) continue;
    const auto& p = s.handle.promise();
    const bool due = p.waitsForFrame ? frame_ > p.resumeFrame : now_ + kTimeEpsilon >= p.resumeAt;
    if (due) Resume(i);
  }
  --loopDepth_;
  if (loopDepth_ == 0) Compact();
}

double Scheduler::NextDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (const Slot& s : slots_) {
    if (!s.handle || s.running || s.stopRequested || s.waitingOn != 0) continue;
    const auto& p = s.handle.promise();
    due = std::min(due, p.waitsForFrame ? now_ : p.resumeAt - kTimeEpsilon);
  }
  return due;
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

}  // namespace vorlune
