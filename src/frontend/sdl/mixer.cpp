#include "frontend/sdl/mixer.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vorlune {

bool Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume) {
  Collect();
  if (!clip || clip->samples.empty()) return true;  // nothing to sound
  if (inFlight_ >= kCapacity) return false;
  Request request{std::move(clip), volume};
  // Cannot fail: at most kCapacity clips are in flight and the ring holds kCapacity.
  incoming_.Push(request);
  ++inFlight_;
  return true;
}

void Mixer::Collect() {
  std::shared_ptr<const AudioClip> done;
  while (finished_.Pop(done)) {
    done.reset();
    --inFlight_;
  }
}

void Mixer::Render(float* out, int frames) {
  const auto count = static_cast<std::size_t>(std::max(frames, 0));
  std::fill(out, out + count, 0.0f);

  std::uint64_t started = 0;
  Request request;
  while (incoming_.Pop(request)) {
    // A free voice always exists: no more than kCapacity clips are in flight.
    for (Voice& v : voices_) {
      if (v.clip) continue;
      v.clip = std::move(request.clip);
      v.volume = request.volume;
      v.position = 0;
      ++started;
      break;
    }
  }

  for (Voice& v : voices_) {
    if (!v.clip) continue;
    const std::vector<float>& samples = v.clip->samples;
    const std::size_t n = std::min(count, samples.size() - v.position);
    const float* from = samples.data() + v.position;
    for (std::size_t i = 0; i < n; ++i)
      out[i] += from[i] * v.volume;
    v.position += n;
    if (v.position >= samples.size()) {
      // Hand the clip back; the ring has room for every clip in flight.
      finished_.Push(v.clip);
      v.clip.reset();
    }
  }

  for (std::size_t i = 0; i < count; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);

  const std::uint64_t firstFrame = framesRendered_.load(std::memory_order_relaxed);
  if (started > 0) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    // The time and frame first, so a reader that sees the new count also sees them (or later ones).
    lastVoiceStartNs_.store(static_cast<std::int64_t>(now), std::memory_order_relaxed);
    lastVoiceStartFrame_.store(firstFrame, std::memory_order_relaxed);
    voicesStarted_.fetch_add(started, std::memory_order_release);
  }
  framesRendered_.store(firstFrame + count, std::memory_order_release);
}

}  // namespace vorlune
