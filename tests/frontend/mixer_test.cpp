// The voice mixer: exact samples, overlapping voices, clipping, capacity, where clips are freed, and a
// callback that neither allocates nor frees.
#include "frontend/sdl/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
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
  std::vector<float> buffer(kBuffer);
  for (std::size_t done = 0; done < frames; done += kBuffer) {
    mixer.Render(buffer.data(), kBuffer);
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
}

TEST(Mixer, PlaysTheClipsSamplesTimesItsVolumeFromTheNextBuffer) {
  const auto clip = Tone(1000, 0.9f);
  for (const float volume : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(volume);
    Mixer mixer;
    std::vector<float> out;
    RenderBuffers(mixer, kBuffer, out);  // silence before the call
    ASSERT_TRUE(mixer.Play(clip, volume));
    RenderBuffers(mixer, 5 * kBuffer, out);
    for (int i = 0; i < kBuffer; ++i)
      ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
      ASSERT_EQ(out[kBuffer + i], clip->samples[i] * volume) << i;
    for (std::size_t i = kBuffer + clip->samples.size(); i < out.size(); ++i)
      ASSERT_EQ(out[i], 0.0f) << i;
  }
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

  std::size_t bothSounding = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float a = i < first->samples.size() ? first->samples[i] : 0.0f;
    const float b = i >= secondStart && i - secondStart < second->samples.size()
                        ? second->samples[i - secondStart]
                        : 0.0f;
    ASSERT_FLOAT_EQ(out[i], a + b) << i;
    if (a != 0.0f && b != 0.0f) ++bothSounding;
  }
  // The second starts about 50 ms in, so the two sound together for about 100 ms.
  EXPECT_GT(bothSounding, 4000u);
}

TEST(Mixer, ClipsTheSumToTheUnitRange) {
  AudioClip loud;
  loud.samples = {0.8f, -0.8f, 0.3f};
  const auto clip = std::make_shared<const AudioClip>(loud);
  Mixer mixer;
  mixer.Play(clip, 1.0f);
  mixer.Play(clip, 1.0f);
  float out[4];
  mixer.Render(out, 4);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_FLOAT_EQ(out[2], 0.6f);
  EXPECT_EQ(out[3], 0.0f);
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
  EXPECT_FLOAT_EQ(out[10], clip->samples[10] * static_cast<float>(Mixer::kCapacity));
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

}  // namespace
}  // namespace vorlune
