// Retries with a pause that doubles from 1 ms up to a limit: writes that wait for a busy file, a checkpoint
// that found it busy.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace vorlune::store {

struct BackOff {
  using Clock = std::chrono::steady_clock;

  std::optional<Clock::time_point> next;  // none: not waiting
  Clock::duration pause{};

  bool Waiting() const { return next.has_value(); }
  bool Due() const { return !next || Clock::now() >= *next; }
  void Failed(Clock::duration limit) {
    pause = pause == Clock::duration{} ? Clock::duration(std::chrono::milliseconds(1))
                                       : std::min(pause * 2, limit);
    next = Clock::now() + pause;
  }
  void Succeeded() { *this = {}; }
};

}  // namespace vorlune::store
