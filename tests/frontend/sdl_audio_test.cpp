// The desktop audio output over a driver that loses its device: removed, stopped, refusing to pause or to
// resume, gone while its thread rests in silence. The game goes on silently and says so once; the next sound
// opens a device again and sounds on it.
#include "frontend/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"

namespace vorlune {
namespace {

using namespace std::chrono_literals;

// A device that runs its callback a buffer every two milliseconds, as SDL's thread does (faster), and can be
// told to refuse or to go away.
class FakeDriver : public AudioDriver {
 public:
  struct Counts {
    std::atomic<int> opens{0}, closes{0};
    std::atomic<bool> canOpen{true}, canPause{true}, canResume{true};
    std::atomic<SDL_AudioStatus> status{SDL_AUDIO_STOPPED};
    std::atomic<SDL_AudioDeviceID> lastId{0};
  };
  explicit FakeDriver(Counts& counts) : c_(counts) {}
  ~FakeDriver() override { Stop(); }

  SDL_AudioDeviceID Open(const SDL_AudioSpec& want, SDL_AudioSpec& have) override {
    ++c_.opens;
    if (!c_.canOpen) return 0;
    have = want;
    c_.status = SDL_AUDIO_PAUSED;
    stop_ = false;
    thread_ = std::thread([this, want] {
      std::vector<float> buffer(static_cast<std::size_t>(want.samples));
      while (!stop_) {
        // Like SDL, the callback runs while the device plays, also once it has gone away (into nothing).
        if (c_.status != SDL_AUDIO_PAUSED)
          want.callback(want.userdata, reinterpret_cast<Uint8*>(buffer.data()),
                        static_cast<int>(buffer.size() * sizeof(float)));
        std::this_thread::sleep_for(2ms);
      }
    });
    return ++c_.lastId;
  }
  void Pause(SDL_AudioDeviceID, bool paused) override {
    if (c_.status == SDL_AUDIO_STOPPED || !(paused ? c_.canPause : c_.canResume)) return;
    c_.status = paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
  }
  SDL_AudioStatus Status(SDL_AudioDeviceID) const override { return c_.status; }
  void Close(SDL_AudioDeviceID) override {
    Stop();
    ++c_.closes;
    c_.status = SDL_AUDIO_STOPPED;
  }
  std::string Error() const override { return c_.canOpen ? "" : "no such device"; }
  std::string Name() const override { return "fake"; }

 private:
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Counts& c_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::shared_ptr<const AudioClip> Beep() {
  AudioClip clip;
  clip.samples.assign(600, 0.5f);
  return std::make_shared<const AudioClip>(std::move(clip));
}

// Waits up to two seconds for `done`.
bool Await(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

class AudioLoss : public ::testing::Test {
 public:
  AudioLoss() : audio(hp, std::make_unique<FakeDriver>(counts)) {}
  std::size_t ConsoleLines(const std::string& text) const { return hp.trace.Matching(text).size(); }
  // Plays a beep and waits until it has started on the device.
  bool Sounds() {
    const std::uint64_t before = audio.GetMixer().VoicesStarted();
    audio.Play(Beep(), 1.0f);
    return Await([&] { return audio.GetMixer().VoicesStarted() > before; });
  }

  HeadlessPlatform hp;
  FakeDriver::Counts counts;
  SdlAudio audio;
};

TEST_F(AudioLoss, ADeviceThatGoesAwayIsClosedWithOneLineAndTheNextSoundOpensOneAndSoundsOnIt) {
  struct Way {
    const char* what;
    std::function<void(AudioLoss&)> goAway;
  };
  const Way ways[] = {
      {"was removed", [](AudioLoss& t) { t.audio.DeviceRemoved(t.counts.lastId); }},
      {"stopped",
       [](AudioLoss& t) {
         t.counts.status = SDL_AUDIO_STOPPED;
         t.audio.Collect();
       }},
      {"would not pause",
       [](AudioLoss& t) {
         t.counts.canPause = false;
         t.audio.SetPaused(true);
         t.counts.canPause = true;
         t.audio.SetPaused(false);
       }},
      {"would not resume",
       [](AudioLoss& t) {
         t.audio.SetPaused(true);
         t.counts.canResume = false;
         t.audio.SetPaused(false);
         t.counts.canResume = true;
       }},
  };
  audio.OpenDevice();
  ASSERT_TRUE(audio.Open());
  int opens = 1;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ASSERT_TRUE(Sounds());
    const std::size_t lines = ConsoleLines(std::string("the device ") + way.what);
    way.goAway(*this);
    EXPECT_FALSE(audio.Open());
    EXPECT_EQ(counts.closes, opens);
    EXPECT_EQ(ConsoleLines(std::string("the device ") + way.what), lines + 1);
    audio.Collect();
    EXPECT_EQ(ConsoleLines(std::string("the device ") + way.what), lines + 1) << "said once";
    EXPECT_TRUE(Sounds()) << "the next sound opens a device and sounds on it";
    EXPECT_EQ(counts.opens, ++opens);
    EXPECT_TRUE(audio.Playing());
  }
}

TEST_F(AudioLoss, WithNoDeviceToOpenAgainTheGameGoesOnSilentlySaysSoOnceAndALaterSoundTriesAgain) {
  audio.OpenDevice();
  ASSERT_TRUE(Sounds());
  counts.canOpen = false;
  counts.status = SDL_AUDIO_STOPPED;
  audio.Collect();
  ASSERT_FALSE(audio.Open());
  for (int i = 0; i < 5; ++i)
    audio.Play(Beep(), 1.0f);
  EXPECT_EQ(counts.opens, 2) << "one try for the sounds that follow each other closely";
  EXPECT_EQ(ConsoleLines("no device to play on (no such device)"), 1u);
  EXPECT_EQ(audio.GetMixer().InFlight(), 0u) << "nothing waits for a device that is not there";
  counts.canOpen = true;
  // A sound once the interval since the failed try is over opens the device again.
  EXPECT_TRUE(Await([&] {
    audio.Play(Beep(), 1.0f);
    return counts.opens == 3;
  }));
  EXPECT_TRUE(Sounds());
  EXPECT_EQ(counts.opens, 3);
  EXPECT_EQ(ConsoleLines("no device to play on"), 1u);
}

TEST_F(AudioLoss, ADeviceThatGoesAwayWhileItsThreadRestsInSilenceIsClosedAtOnce) {
  audio.OpenDevice();
  ASSERT_TRUE(Sounds());
  ASSERT_TRUE(Await([&] { return audio.Resting(); })) << "a second of silence after the beep";
  counts.status = SDL_AUDIO_STOPPED;
  audio.Collect();  // closing wakes the resting callback, or this would never return
  EXPECT_FALSE(audio.Open());
  EXPECT_EQ(counts.closes, 1);
  EXPECT_TRUE(Sounds());
}

}  // namespace
}  // namespace vorlune
