// A mixer of one-shot voices for the audio thread.
//
// The game thread hands clips in with Play(); the audio thread renders with Render(). The two threads meet
// only in two fixed-size single-producer single-consumer rings of clip references: one carries new voices to
// the audio thread, the other carries finished clips back, so the last reference to a clip is always dropped
// (and its samples freed) on the game thread. Render takes no lock and allocates nothing.
//
// The clips' samples are never changed. Each voice fades in over its first kFadeFrames samples and out over
// its last ones, so that no voice starts or ends with a step; the sum of the voices goes through the output
// stage: a master gain that leaves headroom for several voices at once, then a soft limiter that passes
// everything below its knee unchanged and bends what lies above it smoothly towards, never onto, full scale.
// A hold (SetHeld) fades the whole output out the same way before the device pauses, and in again after.
//
// Silence costs nothing: once the output has been silent for a second (kRestAfterFrames), with no voice
// sounding, none waiting and no hold, the audio thread rests in RestWhileSilent instead of rendering silence
// buffer after buffer; the next Play (or a hold, or DisallowRest) wakes it at once, and the buffer it then
// renders starts the new voice. Nothing the audio thread holds while it rests may be asked for by the game
// thread in the meantime: before anything that takes the device's lock (pausing, closing the device), the
// game thread calls DisallowRest.
//
// At most kCapacity clips are in flight (queued, sounding, or waiting to be handed back); a Play() beyond
// that is refused, so neither ring can overflow.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/services.h"

namespace vorlune {

// A ring of N slots (one kept empty) for exactly one producer thread and one consumer thread.
template <typename T, std::size_t N>
class SpscRing {
 public:
  // Producer side. False when full (the value is left untouched).
  bool Push(T& value) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t next = (head + 1) % N;
    if (next == tail_.load(std::memory_order_acquire)) return false;
    slots_[head] = std::move(value);
    head_.store(next, std::memory_order_release);
    return true;
  }
  // Consumer side.
  bool Empty() const {
    return tail_.load(std::memory_order_relaxed) == head_.load(std::memory_order_acquire);
  }
  // Consumer side. False when empty.
  bool Pop(T& out) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    out = std::move(slots_[tail]);
    tail_.store((tail + 1) % N, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, N> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr std::size_t kCapacity = 64;

  // The output stage. A key tone at full scale (a square wave at volume 1) comes out at kMasterGain, below
  // the knee, so one tone alone passes exactly scaled; four such tones and a clip together come out at about
  // 0.9.
  static constexpr float kMasterGain = 0.4f;
  static constexpr float kLimiterKnee = 0.5f;
  // What the limiter never goes beyond, however loud the sum (it comes near only for sums far beyond what the
  // voices can make).
  static constexpr float kLimiterCeiling = 0.999f;
  // 2 ms at 44100 Hz.
  static constexpr std::size_t kFadeFrames = 88;
  // A second of silence, after which the audio thread may rest.
  static constexpr std::uint64_t kRestAfterFrames = kSampleRate;

  // The soft limiter: x itself while |x| <= kLimiterKnee; above it, a curve with the same slope at the knee
  // that approaches 1 and is held below kLimiterCeiling. Not a number gives 0.
  static float Limit(float x);
  // The gain of the k-th sample from a voice's start (or from its end): rises smoothly from near 0 at k = 0
  // to 1 at k = kFadeFrames.
  static float Fade(std::size_t k);

  // Game thread. Starts the clip from its first sample on a voice of its own at the next Render. False (and
  // nothing plays) when kCapacity clips are already in flight.
  bool Play(std::shared_ptr<const AudioClip> clip, float volume);
  // Game thread. Drops the clips whose voices have ended. Play() does this too; the game loop calls it every
  // frame so that finished clips are freed promptly.
  void Collect();
  // Clips queued, sounding or not yet collected (game thread).
  std::size_t InFlight() const { return inFlight_; }
  // Game thread. Held, the output fades to silence over kFadeFrames and then the voices stand still (new ones
  // wait); let go, they go on from where they stood, fading in. For pausing the device without a click.
  void SetHeld(bool held) {
    held_.store(held, std::memory_order_release);
    Wake();
  }
  // Any thread: a hold has faded the output to silence.
  bool Silent() const { return silent_.load(std::memory_order_acquire); }
  // Game thread, while no audio thread runs (before its device opens, or after it closed): drops every voice
  // and every clip in flight, lets go of a hold, and lets the mixer rest again, as a new mixer.
  void Reset();

  // Audio thread, before each Render: while the output has been silent for kRestAfterFrames with nothing to
  // sound and resting is allowed, waits until Play, SetHeld or DisallowRest. True when it waited.
  bool RestWhileSilent();
  // Any thread: wakes a resting audio thread and keeps it from resting until Reset.
  void DisallowRest();
  // Any thread: the audio thread rests now.
  bool Resting() const { return resting_.load(std::memory_order_acquire); }

  // Audio thread. Fills `frames` mono float samples: the sum of every sounding voice times its volume and
  // its fade, times kMasterGain (and the hold's fade), through Limit; silence where no voice sounds.
  void Render(float* out, int frames);

  // For measurements: how many voices have started so far, and the steady-clock time (ns) at the end of the
  // Render call that started the latest of them. Readable from any thread.
  std::uint64_t VoicesStarted() const { return voicesStarted_.load(std::memory_order_acquire); }
  std::int64_t LastVoiceStartNs() const { return lastVoiceStartNs_.load(std::memory_order_acquire); }
  // Also for measurements: the frames rendered so far, and the first frame of the call that started the
  // latest voice (its place in the stream).
  std::uint64_t FramesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
  std::uint64_t LastVoiceStartFrame() const { return lastVoiceStartFrame_.load(std::memory_order_acquire); }
  // Also for measurements: where voices began and ended in that stream, the latest kBoundaryLog of them in
  // order. Entry i (i < BoundariesLogged(), and no older than kBoundaryLog entries) is the frame of a voice's
  // first sample, or (endsVoice) the frame after its last sample.
  static constexpr std::size_t kBoundaryLog = 4096;
  struct Boundary {
    std::uint64_t frame = 0;
    bool endsVoice = false;
  };
  std::uint64_t BoundariesLogged() const { return boundariesLogged_.load(std::memory_order_acquire); }
  Boundary LoggedBoundary(std::uint64_t i) const {
    const std::uint64_t v = boundaryLog_[i % kBoundaryLog].load(std::memory_order_relaxed);
    return {v >> 1, (v & 1) != 0};
  }

 private:
  struct Request {
    std::shared_ptr<const AudioClip> clip;
    float volume = 0.0f;
  };
  struct Voice {
    std::shared_ptr<const AudioClip> clip;  // empty when the slot is free
    float volume = 0.0f;
    std::size_t position = 0;
  };

  // Game thread only.
  std::size_t inFlight_ = 0;
  // Audio thread only.
  std::array<Voice, kCapacity> voices_{};
  // Where the output stands in a fade of the hold: kFadeFrames at full level, 0 silent.
  std::size_t heldRamp_ = kFadeFrames;
  // Frames rendered in a row with no voice sounding and no hold.
  std::uint64_t silentFrames_ = 0;
  // Between the two. One more slot than kCapacity, since a ring keeps one slot empty.
  SpscRing<Request, kCapacity + 1> incoming_;
  SpscRing<std::shared_ptr<const AudioClip>, kCapacity + 1> finished_;
  std::atomic<std::uint64_t> voicesStarted_{0};
  std::atomic<std::int64_t> lastVoiceStartNs_{0};
  std::atomic<std::uint64_t> framesRendered_{0};
  std::atomic<std::uint64_t> lastVoiceStartFrame_{0};
  std::array<std::atomic<std::uint64_t>, kBoundaryLog> boundaryLog_{};
  std::atomic<std::uint64_t> boundariesLogged_{0};
  std::atomic<bool> held_{false};
  std::atomic<bool> silent_{false};
  // Bumped (and waited on by a resting audio thread) whenever the audio thread has something to do.
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> restAllowed_{true};
  std::atomic<bool> resting_{false};

  void LogBoundary(std::uint64_t frame, bool endsVoice);
  void Wake();
};

}  // namespace vorlune
