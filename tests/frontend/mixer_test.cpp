// The voice mixer: exact samples, fades, overlapping voices, the limiter, capacity, where clips are freed,
// and a callback that neither allocates nor frees.
#include "frontend/sdl/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

// Counts heap calls made on the thread that is being watched.
std::atomic<bool> watching{false};
std::atomic<int> heapCalls{0};

}  // namespace

void* operator new(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) heapCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr && watching.load(std::memory_order_relaxed))
    heapCalls.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace vorlune {
namespace {

constexpr int kBuffer = 256;

std::shared_ptr<const AudioClip> Tone(std::size_t samples, float amplitude, float hz = 440.0f) {
  AudioClip clip;
  clip.name = "tone";
  for (std::size_t i = 0; i < samples; ++i) {
    clip.samples.push_back(amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) /
                                                static_cast<float>(Mixer::kSampleRate)));
  }
  return std::make_shared<const AudioClip>(std::move(clip));
}

// Renders `frames` in device-sized buffers, appending to `out`.
void RenderBuffers(Mixer& mixer, std::size_t frames, std::vector<float>& out) {
  std::array<float, kBuffer> buffer{};
  for (std::size_t done = 0; done < frames; done += kBuffer) {
    mixer.Render(buffer.data(), kBuffer);
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
}

std::shared_ptr<const AudioClip> Square(std::size_t samples, float amplitude, std::size_t halfCycle) {
  AudioClip clip;
  for (std::size_t i = 0; i < samples; ++i)
    clip.samples.push_back(i / halfCycle % 2 == 0 ? -amplitude : amplitude);
  return std::make_shared<const AudioClip>(std::move(clip));
}

// What the mixer makes of sample i of a clip of n samples played alone at `volume`.
float Alone(float sample, float volume, std::size_t i, std::size_t n) {
  return sample * volume * (Mixer::Fade(i) * Mixer::Fade(n - 1 - i)) * Mixer::kMasterGain;
}

float LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float step = 0.0f;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < x.size(); ++i)
    step = std::max(step, std::fabs(x[i] - x[i - 1]));
  return step;
}

TEST(Mixer, PlaysTheClipsSamplesTimesItsVolumeAndTheMasterGainFromTheNextBuffer) {
  const auto clip = Tone(1000, 0.9f);
  const std::size_t n = clip->samples.size();
  for (const float volume : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(volume);
    Mixer mixer;
    std::vector<float> out;
    RenderBuffers(mixer, kBuffer, out);  // silence before the call
    ASSERT_TRUE(mixer.Play(clip, volume));
    RenderBuffers(mixer, 5 * kBuffer, out);
    for (int i = 0; i < kBuffer; ++i)
      ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(out[kBuffer + i], Alone(clip->samples[i], volume, i, n)) << i;
      // Between the fades, the clip's own samples, scaled.
      if (i >= Mixer::kFadeFrames && i + Mixer::kFadeFrames < n) {
        ASSERT_EQ(out[kBuffer + i], clip->samples[i] * volume * Mixer::kMasterGain) << i;
      }
    }
    for (std::size_t i = kBuffer + n; i < out.size(); ++i)
      ASSERT_EQ(out[i], 0.0f) << i;
  }
}

TEST(Mixer, EveryVoiceFadesInAndOutOverTwoMillisecondsWhereverTheBuffersFall) {
  // A constant clip, the worst case for a step at either end; and one shorter than two fades.
  for (const std::size_t n : {std::size_t{1500}, std::size_t{100}}) {
    SCOPED_TRACE(n);
    AudioClip flat;
    flat.samples.assign(n, 1.0f);
    const auto clip = std::make_shared<const AudioClip>(std::move(flat));
    for (const int buffer : {256, 37, 1}) {
      SCOPED_TRACE(buffer);
      Mixer mixer;
      mixer.Play(clip, 1.0f);
      std::vector<float> out;
      std::array<float, 256> chunk{};
      while (out.size() < n + 10) {
        mixer.Render(chunk.data(), buffer);
        out.insert(out.end(), chunk.begin(), chunk.begin() + buffer);
      }
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], Alone(1.0f, 1.0f, i, n)) << i;
      EXPECT_EQ(out[n], 0.0f);
      // Near silence at both ends, and no step on the way: the steepest part of the fade climbs 1.5 / 89 of
      // the level a sample.
      EXPECT_LT(out[0], 0.001f);
      EXPECT_LT(out[n - 1], 0.001f);
      EXPECT_LT(LargestStep(out, 0, n + 1), 1.5f / 89.0f * Mixer::kMasterGain + 1e-6f);
      if (n > 2 * Mixer::kFadeFrames) {
        EXPECT_EQ(out[Mixer::kFadeFrames], Mixer::kMasterGain);
        EXPECT_EQ(out[n - 1 - Mixer::kFadeFrames], Mixer::kMasterGain);
      }
      // Where the voice began and ended.
      ASSERT_EQ(mixer.BoundariesLogged(), 2u);
      EXPECT_EQ(mixer.LoggedBoundary(0).frame, 0u);
      EXPECT_FALSE(mixer.LoggedBoundary(0).endsVoice);
      EXPECT_EQ(mixer.LoggedBoundary(1).frame, n);
      EXPECT_TRUE(mixer.LoggedBoundary(1).endsVoice);
    }
  }
}

TEST(Mixer, AHoldFadesOutAndStopsTheVoicesWhichGoOnFadingInWhenLetGo) {
  AudioClip flat;
  flat.samples.assign(2000, 1.0f);
  const auto clip = std::make_shared<const AudioClip>(std::move(flat));
  Mixer mixer;
  mixer.Play(clip, 1.0f);
  std::vector<float> out;
  RenderBuffers(mixer, 2 * kBuffer, out);
  mixer.SetHeld(true);
  RenderBuffers(mixer, kBuffer, out);  // fades out
  EXPECT_FALSE(mixer.Silent());
  mixer.Play(clip, 1.0f);  // waits for the hold to end
  RenderBuffers(mixer, 2 * kBuffer, out);
  EXPECT_TRUE(mixer.Silent());
  EXPECT_EQ(mixer.VoicesStarted(), 1u);
  mixer.SetHeld(false);
  RenderBuffers(mixer, 3000, out);
  EXPECT_EQ(mixer.VoicesStarted(), 2u);

  EXPECT_EQ(out[2 * kBuffer - 1], Mixer::kMasterGain);
  for (std::size_t i = 2 * kBuffer + Mixer::kFadeFrames; i < 5 * kBuffer; ++i)
    ASSERT_EQ(out[i], 0.0f) << i;
  // Both voices sound again.
  EXPECT_EQ(out[5 * kBuffer + Mixer::kFadeFrames], Mixer::Limit(2.0f * Mixer::kMasterGain));
  // The fades of the hold, and of the second voice with it, climb and fall without a step: well under the
  // 0.035 a sample of the highest first-run key tone as a sine (606.74 Hz at the master gain).
  EXPECT_LT(LargestStep(out, 0, out.size()), 0.02f);
  // The first voice stood still for the two silent buffers and then played its remaining samples.
  ASSERT_GE(mixer.BoundariesLogged(), 3u);
  EXPECT_EQ(mixer.LoggedBoundary(2).frame, 2000u + 2 * kBuffer);
  EXPECT_TRUE(mixer.LoggedBoundary(2).endsVoice);
}

TEST(Mixer, TwoTonesFiftyMillisecondsApartOverlap) {
  const auto first = Tone(6615, 0.4f, 440.0f);  // 150 ms
  const auto second = Tone(6615, 0.4f, 660.0f);
  Mixer mixer;
  std::vector<float> out;
  mixer.Play(first, 1.0f);
  RenderBuffers(mixer, 2205, out);  // 50 ms, rounded up to whole buffers
  const std::size_t secondStart = out.size();
  mixer.Play(second, 1.0f);
  RenderBuffers(mixer, 12000, out);

  const std::size_t n = first->samples.size();
  std::size_t bothSounding = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float a = i < n ? first->samples[i] * (Mixer::Fade(i) * Mixer::Fade(n - 1 - i)) : 0.0f;
    const std::size_t j = i - secondStart;
    const float b =
        i >= secondStart && j < n ? second->samples[j] * (Mixer::Fade(j) * Mixer::Fade(n - 1 - j)) : 0.0f;
    ASSERT_FLOAT_EQ(out[i], Mixer::Limit((a + b) * Mixer::kMasterGain)) << i;
    if (a != 0.0f && b != 0.0f) ++bothSounding;
  }
  // The second starts about 50 ms in, so the two sound together for about 100 ms.
  EXPECT_GT(bothSounding, 4000u);
}

TEST(Mixer, TheLimiterPassesEverythingBelowItsKneeAndBendsTheRestSmoothlyBelowFullScale) {
  for (const float x : {0.0f, 0.1f, -0.3f, 0.4999f, Mixer::kLimiterKnee, -Mixer::kLimiterKnee})
    EXPECT_EQ(Mixer::Limit(x), x) << x;
  // Above the knee: odd, rising, with the knee's slope at the knee, and never at full scale.
  float previous = Mixer::kLimiterKnee;
  for (float x = Mixer::kLimiterKnee + 0.001f; x < 1000.0f; x *= 1.01f) {
    const float y = Mixer::Limit(x);
    ASSERT_GT(y, previous) << x;
    ASSERT_LT(y, Mixer::kLimiterCeiling + 1e-7f) << x;
    ASSERT_EQ(Mixer::Limit(-x), -y) << x;
    previous = y;
    if (y >= Mixer::kLimiterCeiling) break;
  }
  EXPECT_NEAR((Mixer::Limit(Mixer::kLimiterKnee + 1e-3f) - Mixer::kLimiterKnee) / 1e-3f, 1.0f, 0.01f);
  EXPECT_LT(Mixer::Limit(1e30f), 1.0f);
  EXPECT_GT(Mixer::Limit(-1e30f), -1.0f);
  EXPECT_EQ(Mixer::Limit(std::nanf("")), 0.0f);
}

TEST(Mixer, AFullScaleToneAlonePassesUnbent) {
  // The first-run key tone is a square wave at volume 1; a sine at full scale too.
  for (const auto& clip : {Square(6500, 1.0f, 97), Tone(6500, 1.0f, 300.0f)}) {
    Mixer mixer;
    mixer.Play(clip, 1.0f);
    std::vector<float> out;
    RenderBuffers(mixer, 6500, out);
    for (std::size_t i = Mixer::kFadeFrames; i + Mixer::kFadeFrames < 6500; ++i)
      ASSERT_EQ(out[i], clip->samples[i] * Mixer::kMasterGain) << i;
  }
}

TEST(Mixer, FourFullScaleTonesAndALoudClipAtOnceStayBelowFullScaleWithoutFlatRuns) {
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<const AudioClip>> clips;
  };
  // Square waves in step are the loudest the voices can be: four key tones of one pitch and a clip at the
  // most the game's clips reach (1.25 times a key tone), and four pitches with a sine clip.
  const Case cases[] = {
      {"in step",
       {Square(6500, 1, 97), Square(6500, 1, 97), Square(6500, 1, 97), Square(6500, 1, 97),
        Square(6500, 1.25f, 97)}},
      {"four pitches",
       {Square(6539, 1, 61), Square(6577, 1, 36), Square(6500, 1, 97), Square(6541, 1, 73),
        Tone(6000, 1.25f, 784.0f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer mixer;
    for (const auto& clip : c.clips)
      mixer.Play(clip, 1.0f);
    std::vector<float> out;
    RenderBuffers(mixer, 7000, out);
    float peak = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
      peak = std::max(peak, std::fabs(out[i]));
      if (i > 0 && std::fabs(out[i]) >= 0.99f) {
        ASSERT_NE(out[i], out[i - 1]) << "a flat run at " << i;
      }
    }
    EXPECT_LT(peak, 0.95f);
    EXPECT_GT(peak, 0.8f);  // the limiter bends the sum, it does not hide it
  }
  // Even every voice the mixer has, at full scale in step.
  Mixer mixer;
  for (std::size_t i = 0; i < Mixer::kCapacity; ++i)
    mixer.Play(Square(1000, 1, 97), 1.0f);
  std::vector<float> out;
  RenderBuffers(mixer, 1000, out);
  for (const float y : out)
    ASSERT_LT(std::fabs(y), 1.0f);
}

TEST(Mixer, FreesFinishedClipsOnTheGameThreadOnly) {
  Mixer mixer;
  std::weak_ptr<const AudioClip> watched;
  {
    auto clip = Tone(300, 0.5f);
    watched = clip;
    mixer.Play(std::move(clip), 1.0f);
  }
  std::vector<float> out;
  RenderBuffers(mixer, 4 * kBuffer, out);
  // Finished, but the audio thread has only handed it back.
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(mixer.InFlight(), 1u);
  mixer.Collect();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(mixer.InFlight(), 0u);
}

TEST(Mixer, RefusesVoicesBeyondItsCapacityUntilSomeHaveEnded) {
  Mixer mixer;
  const auto clip = Tone(100, 0.01f);
  for (std::size_t i = 0; i < Mixer::kCapacity; ++i)
    ASSERT_TRUE(mixer.Play(clip, 1.0f)) << i;
  EXPECT_FALSE(mixer.Play(clip, 1.0f));
  std::vector<float> out;
  RenderBuffers(mixer, kBuffer, out);
  // Every voice sounded together (the refused one did not add to the sum).
  const float each = clip->samples[10] * Mixer::Fade(10);
  EXPECT_NEAR(out[10], Mixer::Limit(each * static_cast<float>(Mixer::kCapacity) * Mixer::kMasterGain), 1e-6f);
  EXPECT_TRUE(mixer.Play(clip, 1.0f));  // Play collects the ended voices first
  EXPECT_EQ(mixer.VoicesStarted(), Mixer::kCapacity);
}

TEST(Mixer, AnEmptyClipPlaysNothingAndTakesNoVoice) {
  Mixer mixer;
  EXPECT_TRUE(mixer.Play(std::make_shared<const AudioClip>(), 1.0f));
  EXPECT_TRUE(mixer.Play(nullptr, 1.0f));
  EXPECT_EQ(mixer.InFlight(), 0u);
}

TEST(Mixer, RenderNeitherAllocatesNorFrees) {
  Mixer mixer;
  const auto shortClip = Tone(100, 0.2f);
  const auto longClip = Tone(5000, 0.2f);
  for (int i = 0; i < 20; ++i)
    mixer.Play(i % 2 == 0 ? shortClip : longClip, 0.5f);
  float out[kBuffer];
  heapCalls = 0;
  watching = true;
  for (int i = 0; i < 30; ++i)
    mixer.Render(out, kBuffer);  // starts, mixes and ends voices
  watching = false;
  EXPECT_EQ(heapCalls.load(), 0);
}

TEST(Mixer, AProducerAndTheAudioThreadAtOnceLoseNoVoice) {
  Mixer mixer;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    float out[kBuffer];
    while (!done.load())
      mixer.Render(out, kBuffer);
    for (int i = 0; i < 40; ++i)
      mixer.Render(out, kBuffer);  // let every voice end
  });
  std::vector<std::weak_ptr<const AudioClip>> clips;
  std::uint64_t accepted = 0;
  for (int i = 0; i < 5000; ++i) {
    auto clip = Tone(static_cast<std::size_t>(50 + i % 700), 0.01f);
    clips.push_back(clip);
    if (mixer.Play(std::move(clip), 1.0f)) ++accepted;
    if (i % 64 == 0) std::this_thread::yield();
  }
  done = true;
  audio.join();
  mixer.Collect();
  EXPECT_EQ(mixer.VoicesStarted(), accepted);
  EXPECT_EQ(mixer.InFlight(), 0u);
  for (const auto& c : clips)
    ASSERT_TRUE(c.expired());
}

// The audio thread of a device, as SDL runs it: rests when the mixer may, then renders a buffer, a buffer a
// millisecond (a real device's pace, sped up), until told to stop (which wakes it first, as the device's
// closing does).
class AudioThread {
 public:
  explicit AudioThread(Mixer& mixer)
      : mixer_(mixer), thread_([this] {
          float out[kBuffer];
          while (!stop_.load()) {
            if (mixer_.RestWhileSilent()) rests_.fetch_add(1);
            mixer_.Render(out, kBuffer);
            buffers_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~AudioThread() {
    stop_ = true;
    mixer_.DisallowRest();
    thread_.join();
  }
  std::uint64_t Buffers() const { return buffers_.load(); }
  int Rests() const { return rests_.load(); }
  // Waits (up to 5 s) until the thread rests, or while it does not; false when that never came.
  bool AwaitResting(bool resting) const {
    for (int i = 0; i < 5000; ++i) {
      if (mixer_.Resting() == resting) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  Mixer& mixer_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> buffers_{0};
  std::atomic<int> rests_{0};
  std::thread thread_;
};

TEST(Mixer, AfterASecondOfSilenceTheAudioThreadRestsUntilTheNextVoiceWhichStartsInTheBufferItWakesTo) {
  Mixer mixer;
  AudioThread audio(mixer);
  // A voice sounding keeps it at work, and so does the second of silence after it.
  mixer.Play(Tone(3000, 0.5f), 1.0f);
  ASSERT_TRUE(audio.AwaitResting(true));
  // From the buffer the voice started in (the thread may have rendered silence before it came).
  const std::uint64_t rendered = mixer.FramesRendered() - mixer.LastVoiceStartFrame();
  EXPECT_GE(rendered, 3000 + Mixer::kRestAfterFrames);
  EXPECT_LT(rendered, 3000 + Mixer::kRestAfterFrames + 2 * kBuffer);
  // Resting, it renders nothing.
  const std::uint64_t buffers = audio.Buffers();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(audio.Buffers(), buffers);

  const std::uint64_t frameBefore = mixer.FramesRendered();
  mixer.Play(Tone(500, 0.5f), 1.0f);
  ASSERT_TRUE(audio.AwaitResting(false));
  for (int i = 0; i < 5000 && mixer.VoicesStarted() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(mixer.VoicesStarted(), 2u);
  EXPECT_EQ(mixer.LastVoiceStartFrame(), frameBefore)
      << "the voice starts in the first buffer after the rest";
  EXPECT_EQ(audio.Rests(), 1);
}

TEST(Mixer, AHoldAndDisallowingWakeTheRestingThreadAndKeepItAwakeUntilLetGoOrReset) {
  Mixer mixer;
  {
    AudioThread audio(mixer);
    ASSERT_TRUE(audio.AwaitResting(true));
    mixer.SetHeld(true);  // the device is about to pause
    ASSERT_TRUE(audio.AwaitResting(false));
    const std::uint64_t buffers = audio.Buffers();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GT(audio.Buffers(), buffers) << "held, it keeps rendering (silence) and never rests";
    EXPECT_FALSE(mixer.Resting());
    mixer.SetHeld(false);
    // Let go, the second of silence starts again.
    ASSERT_TRUE(audio.AwaitResting(true));

    mixer.DisallowRest();  // the device is about to close
    ASSERT_TRUE(audio.AwaitResting(false));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(mixer.Resting());
  }
  // With no audio thread, a reset mixer is as new: it rests again once silent.
  mixer.Reset();
  EXPECT_EQ(mixer.InFlight(), 0u);
  AudioThread audio(mixer);
  EXPECT_TRUE(audio.AwaitResting(true));
}

}  // namespace
}  // namespace vorlune
