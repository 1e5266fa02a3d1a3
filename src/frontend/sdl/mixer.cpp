#include "frontend/sdl/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace vorlune {

float Mixer::Limit(float x) {
  const float a = std::fabs(x);
  if (a <= kLimiterKnee) return x;
  if (!(a > kLimiterKnee)) return 0.0f;  // not a number
  // u / (1 + u) has slope 1 at u = 0 and approaches 1: the output approaches 1 from the knee on.
  const float u = (a - kLimiterKnee) / (1.0f - kLimiterKnee);
  const float y = std::min(kLimiterKnee + (1.0f - kLimiterKnee) * (u / (1.0f + u)), kLimiterCeiling);
  return x < 0.0f ? -y : y;
}

float Mixer::Fade(std::size_t k) {
  if (k >= kFadeFrames) return 1.0f;
  // Smoothstep of (k + 1) / (kFadeFrames + 1): no sample of the fade is exactly 0 or 1, and its slope is
  // flat at both ends.
  const float t = static_cast<float>(k + 1) / static_cast<float>(kFadeFrames + 1);
  return t * t * (3.0f - 2.0f * t);
}

bool Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume) {
  Collect();
  if (!clip || clip->samples.empty()) return true;  // nothing to sound
  if (inFlight_ >= kCapacity) return false;
  Request request{std::move(clip), volume};
  // Cannot fail: at most kCapacity clips are in flight and the ring holds kCapacity.
  incoming_.Push(request);
  ++inFlight_;
  Wake();
  return true;
}

void Mixer::Wake() {
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
}

void Mixer::DisallowRest() {
  restAllowed_.store(false, std::memory_order_release);
  Wake();
}

void Mixer::Reset() {
  Request request;
  while (incoming_.Pop(request))
    request.clip.reset();
  std::shared_ptr<const AudioClip> done;
  while (finished_.Pop(done))
    done.reset();
  for (Voice& v : voices_)
    v = Voice{};
  inFlight_ = 0;
  heldRamp_ = kFadeFrames;
  silentFrames_ = 0;
  held_.store(false, std::memory_order_release);
  silent_.store(false, std::memory_order_release);
  restAllowed_.store(true, std::memory_order_release);
}

bool Mixer::RestWhileSilent() {
  if (silentFrames_ < kRestAfterFrames) return false;
  bool rested = false;
  for (;;) {
    // What wakes the thread bumps wake_ after making its change, so a change made after this load ends the
    // wait below at once.
    const std::uint32_t seen = wake_.load(std::memory_order_acquire);
    if (!restAllowed_.load(std::memory_order_acquire) || held_.load(std::memory_order_acquire) ||
        !incoming_.Empty())
      break;
    resting_.store(true, std::memory_order_release);
    rested = true;
    wake_.wait(seen, std::memory_order_acquire);
  }
  resting_.store(false, std::memory_order_release);
  return rested;
}

void Mixer::Collect() {
  std::shared_ptr<const AudioClip> done;
  while (finished_.Pop(done)) {
    done.reset();
    --inFlight_;
  }
}

void Mixer::LogBoundary(std::uint64_t frame, bool endsVoice) {
  const std::uint64_t n = boundariesLogged_.load(std::memory_order_relaxed);
  boundaryLog_[n % kBoundaryLog].store(frame << 1 | (endsVoice ? 1u : 0u), std::memory_order_relaxed);
  boundariesLogged_.store(n + 1, std::memory_order_release);
}

void Mixer::Render(float* out, int frames) {
  const auto count = static_cast<std::size_t>(std::max(frames, 0));
  std::fill(out, out + count, 0.0f);
  const std::uint64_t firstFrame = framesRendered_.load(std::memory_order_relaxed);
  const bool held = held_.load(std::memory_order_acquire);
  if (held && heldRamp_ == 0) {
    // Faded out: the voices stand still and new ones wait.
    silentFrames_ = 0;
    silent_.store(true, std::memory_order_release);
    framesRendered_.store(firstFrame + count, std::memory_order_release);
    return;
  }
  silent_.store(false, std::memory_order_release);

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
      LogBoundary(firstFrame, false);
      break;
    }
  }

  bool sounding = false;
  for (Voice& v : voices_) {
    if (!v.clip) continue;
    sounding = true;
    const std::vector<float>& samples = v.clip->samples;
    const std::size_t size = samples.size();
    const std::size_t n = std::min(count, size - v.position);
    const float* from = samples.data() + v.position;
    if (v.position >= kFadeFrames && v.position + n + kFadeFrames <= size) {
      for (std::size_t i = 0; i < n; ++i)
        out[i] += from[i] * v.volume;
    } else {
      // Within a fade: the first and the last kFadeFrames samples (both, in a clip shorter than two fades).
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = v.position + i;
        out[i] += from[i] * v.volume * (Fade(at) * Fade(size - 1 - at));
      }
    }
    v.position += n;
    if (v.position >= samples.size()) {
      LogBoundary(firstFrame + n, true);
      // Hand the clip back; the ring has room for every clip in flight.
      finished_.Push(v.clip);
      v.clip.reset();
    }
  }

  if (!held && heldRamp_ == kFadeFrames) {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = Limit(out[i] * kMasterGain);
  } else {
    // Fading out for a hold, or in after one.
    for (std::size_t i = 0; i < count; ++i) {
      heldRamp_ = held ? (heldRamp_ > 0 ? heldRamp_ - 1 : 0) : std::min(heldRamp_ + 1, kFadeFrames);
      const float level = heldRamp_ == 0 ? 0.0f : heldRamp_ == kFadeFrames ? 1.0f : Fade(heldRamp_ - 1);
      out[i] = Limit(out[i] * kMasterGain * level);
    }
  }

  silentFrames_ = sounding || held || heldRamp_ != kFadeFrames ? 0 : silentFrames_ + count;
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
