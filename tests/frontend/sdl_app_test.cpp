// The desktop game on SDL's dummy video driver and its dummy or disk audio driver: key tones in the device
// stream, touch and mouse routing in a resized window, life cycle, quitting, the device language and text
// drawing.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/app.h"
#include "frontend/sdl/console_log.h"
#include "frontend/sdl/renderer.h"
#include "frontend/sdl/sdl_app_info.h"
#include "game/game_manager.h"
#include "game/keypress_manager.h"
#include "platform/headless.h"
#include "platform/screen_geometry.h"
#include "platform/sequence.h"
#include "platform/store/sqlite_store.h"
#include "screens/extras_screens.h"
#include "screens/layout.h"
#include "screens/navigation.h"
#include "services/desktop_backends.h"
#include "sim/runner.h"
#include "sound/tone_synth.h"
#include "support/temp_folder.h"

namespace vorlune {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The largest step a voice's start or end may make in the stream (see Measure).
constexpr float kBoundaryStepBound = 0.02f;

// The tests of the device stream run the loop on the machine's clock, as the audio thread plays in real time.
// Runs the loop for a span of real time (each turn waits at most a few milliseconds for an event, even when
// the loop rests with nothing due).
void PumpFor(DesktopApp& app, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end)
    ASSERT_TRUE(app.Pump(5));
}
// Runs the loop, as PumpFor does, until `done`; false when `limit` seconds went by first.
bool PumpUntil(DesktopApp& app, const std::function<bool()>& done, double limit = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end || !app.Pump(5)) return done();
  }
  return true;
}

// The other tests give the app a clock they step themselves (DesktopApp::Options::clock): the loop and its
// renderer see only the time the test moves it on by, so that what they do at a time is checked at that
// time, however busy the machine is.
class SteppedClock {
 public:
  DesktopApp::Options With(DesktopApp::Options options = {}) {
    options.clock = [this] { return now_; };
    return options;
  }
  // Runs the loop over `seconds` of this clock, a 60th of a second at a time; no turn waits for an event
  // (those that are there are taken at once).
  void Run(DesktopApp& app, double seconds) {
    for (long step = std::lround(seconds * 60.0); step > 0; --step) {
      now_ += 1.0 / 60.0;
      ASSERT_TRUE(app.Pump(0));
    }
  }

 private:
  double now_ = 0.0;
};

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

void PushWindowEvent(DesktopApp& app, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(app.Window());
  e.window.event = what;
  SDL_PushEvent(&e);
}

class SdlApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir.Path() / "audio.raw").c_str(), 1);
  }
  // Where an element of the game screen is, in window coordinates (the dummy window has as many pixels).
  static Vec2 InWindow(DesktopApp& app, const std::string& name) {
    int w = 0, h = 0;
    SDL_GetWindowSize(app.Window(), &w, &h);
    const Element* e = app.GetScene().FindByName(name);
    EXPECT_NE(e, nullptr) << name;
    if (e == nullptr) return {};
    const Vec2 screen = app.LogicalScreen();
    return Letterbox::Fit(w, h, screen.x, screen.y).ToPixels(BoxOnScreen(*e, screen).centre);
  }

  TempFolder dir{"sdl"};  // the store and the audio file
  SteppedClock clock;
};

std::vector<float> ReadFloats(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// A voice's samples as the mixer sums them (at volume 1, faded at both ends), and as its output stage puts
// out the sum.
std::vector<float> Faded(const std::vector<float>& clip) {
  std::vector<float> out(clip.size());
  for (std::size_t i = 0; i < clip.size(); ++i)
    out[i] = clip[i] * 1.0f * (Mixer::Fade(i) * Mixer::Fade(clip.size() - 1 - i));
  return out;
}
float Output(float sum) {
  return Mixer::Limit(sum * Mixer::kMasterGain);
}

// Where `part` starts inside `whole`, at `from` or later, or -1.
long Find(const std::vector<float>& whole, const std::vector<float>& part, std::size_t from = 0) {
  if (part.empty() || whole.size() < part.size()) return -1;
  for (std::size_t i = from; i + part.size() <= whole.size(); ++i) {
    if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(i)))
      return static_cast<long>(i);
  }
  return -1;
}

TEST_F(SdlApp, AKeyPressPutsTheRenderedToneIntoTheDeviceStream) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  std::vector<float> expected;
  std::uint64_t pressAt = 0;  // the press's voice starts at this frame of the mixer's stream
  {
    DesktopApp app;
    ASSERT_TRUE(app.Ready());
    EXPECT_FALSE(app.Audio().OpenAttempted()) << "the device opens after the first frame";
    ASSERT_TRUE(PumpUntil(app, [&] { return app.Audio().OpenAttempted(); }));
    ASSERT_TRUE(app.Audio().Open());
    EXPECT_EQ(app.Audio().SampleRate(), 44100);
    EXPECT_EQ(app.Audio().BufferFrames(), 256);
    const Mixer& mixer = app.Audio().GetMixer();
    // Until the welcome jingle (four notes) is over and nothing else sounds.
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() >= 4 && mixer.InFlight() == 0; }));
    const std::uint64_t voices = mixer.VoicesStarted();
    PushKey(SDL_SCANCODE_Q, true);
    PushKey(SDL_SCANCODE_Q, false);
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() > voices; }));
    PumpFor(app, 0.02);
    ASSERT_EQ(mixer.VoicesStarted(), voices + 1);
    pressAt = mixer.LastVoiceStartFrame();
    const auto* gm = app.GetScene().FirstActive<GameManager>();
    ASSERT_NE(gm, nullptr);
    // What the synthesiser makes of the curves the press used, as the mixer plays it.
    expected = Faded(RenderTone(gm->volumeCurve, gm->frequencyCurve, gm->waveStyle, 44100));
    for (float& x : expected)
      x = Output(x);
    // Played to its end, and the buffer after it.
    ASSERT_TRUE(PumpUntil(app, [&] {
      return mixer.InFlight() == 0 && mixer.FramesRendered() > pressAt + expected.size() + 256;
    }));
  }
  ASSERT_GT(expected.size(), 1000u);
  const std::vector<float> stream = ReadFloats(dir.Path() / "audio.raw");
  // At that frame or a little later: the device played some silence before the mixer first ran (and the
  // jingle played the same tone before).
  EXPECT_GE(Find(stream, expected, pressAt), 0)
      << "the tone's " << expected.size() << " samples are not in the " << stream.size()
      << " samples of the stream from " << pressAt << " on";
}

TEST_F(SdlApp, TwoTonesFiftyMillisecondsApartOverlapInTheDeviceStream) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  // The second key is pressed once the stream has run 50 ms past the first tone's start, as the mixer counts
  // it. Should a busy machine stall the game loop for longer than a tone lasts, the pair is played again.
  constexpr std::uint64_t kApart = 2205;
  std::string seen;  // what each attempt found, for the failure message
  bool overlapped = false;
  for (int attempt = 0; attempt < 3 && !overlapped; ++attempt) {
    const fs::path file = dir.Path() / ("audio" + std::to_string(attempt) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::vector<float> first, second;
    std::uint64_t firstAt = 0, secondAt = 0;
    {
      DesktopApp app;
      ASSERT_TRUE(app.Ready());
      ASSERT_TRUE(PumpUntil(app, [&] { return app.Audio().OpenAttempted(); }));
      ASSERT_TRUE(app.Audio().Open());
      const Mixer& mixer = app.Audio().GetMixer();
      // Until the welcome jingle (four notes) is over and nothing else sounds.
      ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() >= 4 && mixer.InFlight() == 0; }));
      const auto* gm = app.GetScene().FirstActive<GameManager>();
      ASSERT_NE(gm, nullptr);
      // What the synthesiser makes of each key's tone.
      auto tone = [&](int key) {
        const float length = gm->keySoundLength;
        return RenderTone(VolumeCurve(length, false),
                          HalfCycleCurve(gm->keyFrequency[static_cast<std::size_t>(key)], length),
                          gm->waveStyle, 44100);
      };
      first = Faded(tone(0));
      second = Faded(tone(1));
      auto press = [&](SDL_Scancode key) {
        const std::uint64_t before = mixer.VoicesStarted();
        PushKey(key, true);
        PushKey(key, false);
        for (int i = 0; i < 500 && mixer.VoicesStarted() == before; ++i)
          PumpFor(app, 0.002);
        return mixer.LastVoiceStartFrame();
      };
      firstAt = press(SDL_SCANCODE_Q);
      for (int i = 0; i < 500 && mixer.FramesRendered() < firstAt + kApart; ++i)
        PumpFor(app, 0.002);
      secondAt = press(SDL_SCANCODE_W);
      // Both played to their end, and the buffer after them.
      ASSERT_TRUE(PumpUntil(app, [&] {
        return mixer.InFlight() == 0 && mixer.FramesRendered() > secondAt + second.size() + 256;
      }));
    }
    ASSERT_GT(first.size(), 4000u);
    ASSERT_GT(second.size(), 4000u);
    const std::uint64_t apart = secondAt - firstAt;
    seen += "\nthe second tone started " + std::to_string(apart) + " samples after the first";
    if (secondAt <= firstAt || apart + 1000 > first.size()) continue;  // a stall: no overlap to look at
    // In the stream: the first tone alone, then the mixer's sum of both, through its output stage. The
    // stream also holds the silence the device played before the mixer first ran, so the tone lies at its
    // frame or a little later (and the jingle played the same tone before it).
    const std::vector<float> stream = ReadFloats(file);
    std::vector<float> start(first.begin(), first.begin() + 1000);
    for (float& x : start)
      x = Output(x);
    const long at = Find(stream, start, firstAt);
    ASSERT_GE(at, 0) << "the first tone is not in the stream" << seen;
    ASSERT_GE(stream.size(), static_cast<std::size_t>(at) + first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      const float expected = Output(i < apart ? first[i] : first[i] + second[i - apart]);
      ASSERT_EQ(stream[static_cast<std::size_t>(at) + i], expected)
          << "sample " << i << " of the first tone" << seen;
    }
    std::printf("the second tone starts %.1f ms after the first\n",
                1000.0 * static_cast<double>(apart) / 44100.0);
    overlapped = true;
  }
  EXPECT_TRUE(overlapped) << "the second tone never sounded while the first one did" << seen;
}

// A run of the game on the disk audio driver: the device stream, and where the mixer's voices began and ended
// in it.
struct Recording {
  std::vector<float> stream;
  std::vector<Mixer::Boundary> boundaries;  // in stream samples
  std::uint64_t offset = 0;                 // a mixer frame's place in the stream, less the frame
};

// Plays `play` on the disk driver and waits until nothing sounds any more. The stream starts with the silence
// the device played before the mixer first ran, whole device buffers of it; the mixer starts voices at the
// start of a buffer, so the first voice begins at the start of the buffer that holds the stream's first
// sound (a key tone's first or second sample is not zero).
Recording Record(const fs::path& file, const std::function<void(DesktopApp&)>& play) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Recording r;
  {
    DesktopApp app;
    EXPECT_TRUE(app.Ready());
    EXPECT_TRUE(PumpUntil(app, [&] { return app.Audio().Open(); }));
    EXPECT_EQ(app.Audio().BufferFrames(), 256);
    play(app);
    const Mixer& mixer = app.Audio().GetMixer();
    EXPECT_TRUE(PumpUntil(app, [&] { return mixer.InFlight() == 0; }));
    const std::uint64_t logged = mixer.BoundariesLogged();
    EXPECT_LE(logged, Mixer::kBoundaryLog);
    for (std::uint64_t i = 0; i < logged; ++i)
      r.boundaries.push_back(mixer.LoggedBoundary(i));
    // The buffer after the last voice's end is in the stream too.
    const std::uint64_t rendered = mixer.FramesRendered();
    EXPECT_TRUE(PumpUntil(app, [&] { return mixer.FramesRendered() > rendered + 256; }));
  }
  r.stream = ReadFloats(file);
  const auto first = std::find_if(r.stream.begin(), r.stream.end(), [](float x) { return x != 0.0f; });
  EXPECT_NE(first, r.stream.end()) << "nothing sounded";
  EXPECT_FALSE(r.boundaries.empty());
  if (first == r.stream.end() || r.boundaries.empty()) return r;
  const auto firstVoice = static_cast<std::uint64_t>(first - r.stream.begin()) / 256 * 256;
  EXPECT_GE(firstVoice, r.boundaries.front().frame);
  r.offset = firstVoice - r.boundaries.front().frame;
  for (Mixer::Boundary& b : r.boundaries)
    b.frame += r.offset;
  return r;
}

// What a player would hear as clipping or clicks.
struct StreamFigures {
  float peak = 0.0f;
  std::size_t atFullScale = 0;         // samples at |x| >= 1
  std::size_t longestFlatAtLimit = 0;  // the longest run of equal samples at |x| >= 0.99 (1 when none)
  // The largest sample-to-sample step within two samples of a voice's first sample or of the sample after its
  // last one, at boundaries where no other voice sounds across (elsewhere the other voices' own waveforms,
  // a square wave's jumps among them, would be measured instead).
  float boundaryStep = 0.0f;
  std::size_t boundariesMeasured = 0;
};

StreamFigures Measure(const Recording& r) {
  StreamFigures f;
  const std::vector<float>& y = r.stream;
  std::size_t run = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const float a = std::fabs(y[i]);
    f.peak = std::max(f.peak, a);
    if (a >= 1.0f) ++f.atFullScale;
    run = a >= 0.99f ? (i > 0 && y[i] == y[i - 1] ? run + 1 : 1) : 0;
    f.longestFlatAtLimit = std::max(f.longestFlatAtLimit, run);
  }
  // Before the stream and after it, silence.
  auto at = [&y](long i) { return i >= 0 && static_cast<std::size_t>(i) < y.size() ? y[i] : 0.0f; };
  constexpr long kAround = 3;
  for (const Mixer::Boundary& b : r.boundaries) {
    const auto frame = static_cast<long>(b.frame);
    // Voices begun before the window and not ended by its end sound across it.
    long across = 0;
    for (const Mixer::Boundary& o : r.boundaries) {
      if (!o.endsVoice && static_cast<long>(o.frame) < frame - kAround) ++across;
      if (o.endsVoice && static_cast<long>(o.frame) <= frame + kAround) --across;
    }
    if (across > 0) continue;
    ++f.boundariesMeasured;
    for (long i = frame - 1; i <= frame + 2; ++i)
      f.boundaryStep = std::max(f.boundaryStep, std::fabs(at(i) - at(i - 1)));
  }
  return f;
}

void Report(const char* what, const StreamFigures& f) {
  std::printf(
      "%s: peak %.4f, %zu samples at full scale, longest flat run at the limit %zu, largest step at "
      "%zu voice boundaries %.5f\n",
      what, static_cast<double>(f.peak), f.atFullScale, f.longestFlatAtLimit, f.boundariesMeasured,
      static_cast<double>(f.boundaryStep));
}

void ExpectClean(const StreamFigures& f) {
  EXPECT_LT(f.peak, 1.0f);
  EXPECT_EQ(f.atFullScale, 0u);
  EXPECT_LE(f.longestFlatAtLimit, 1u);
  EXPECT_GT(f.boundariesMeasured, 0u);
  EXPECT_LT(f.boundaryStep, kBoundaryStepBound);
}

TEST_F(SdlApp, TheWelcomeJingleNeitherClipsNorClicks) {
  // Its four notes have started (Record waits for them to end).
  const Recording r = Record(dir.Path() / "jingle.raw", [](DesktopApp& app) {
    EXPECT_TRUE(PumpUntil(app, [&] { return app.Audio().GetMixer().VoicesStarted() >= 4; }));
  });
  const StreamFigures f = Measure(r);
  Report("welcome jingle", f);
  // Its first 0.6 s.
  const auto first = std::find_if(r.stream.begin(), r.stream.end(), [](float x) { return x != 0.0f; });
  const auto end = std::min(r.stream.end(), first + 26460);
  std::printf("welcome jingle, first 0.6 s: %td samples at -1, %td at +1\n", std::count(first, end, -1.0f),
              std::count(first, end, 1.0f));
  EXPECT_GE(r.boundaries.size(), 8u);  // four notes
  ExpectClean(f);
}

TEST_F(SdlApp, FourKeysPressedAtOnceNeitherClipNorClick) {
  const Recording r = Record(dir.Path() / "four.raw", [](DesktopApp& app) {
    const Mixer& mixer = app.Audio().GetMixer();
    // The jingle's four notes are over.
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() >= 4 && mixer.InFlight() == 0; }));
    const std::uint64_t before = mixer.VoicesStarted();
    for (const SDL_Scancode key : {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S})
      PushKey(key, true);
    for (const SDL_Scancode key : {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S})
      PushKey(key, false);
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() >= before + 4; }));
  });
  const StreamFigures f = Measure(r);
  Report("four keys at once", f);
  ASSERT_GE(r.boundaries.size(), 16u);
  // The four tones began together: in one buffer, or in two when the audio thread ran between the game's
  // four calls of that frame.
  const auto& b = r.boundaries;
  std::vector<std::uint64_t> starts;
  for (std::size_t i = b.size() - 8; i < b.size(); ++i) {
    if (!b[i].endsVoice) starts.push_back(b[i].frame);
  }
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_LE(*std::max_element(starts.begin(), starts.end()) - *std::min_element(starts.begin(), starts.end()),
            256u);
  ExpectClean(f);
}

TEST_F(SdlApp, ASpeedGameNeitherClipsNorClicks) {
  // Speed at its fastest from the second key on (playback tones then overlap), three rounds answered with
  // quick presses that overlap each other and the clock's ticks, then a wrong key and the lost-round clip.
  const Recording r = Record(dir.Path() / "speed.raw", [](DesktopApp& app) {
    auto* gm = app.GetScene().FirstActive<GameManager>();
    ASSERT_NE(gm, nullptr);
    gm->gameMode = GameManager::Speed;
    gm->speedConstant = 0.15f;
    const Mixer& mixer = app.Audio().GetMixer();
    // The jingle's four notes are over, and the start is a tap of its own: the centre control takes a tap
    // within half a second of the scene's start for the second of a double tap.
    ASSERT_TRUE(PumpUntil(app, [&] {
      return mixer.VoicesStarted() >= 4 && mixer.InFlight() == 0 &&
             app.GetScene().Time() > KeypressManager::doubleClickTime;
    }));
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    const SDL_Scancode keys[] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S};
    std::uint64_t lastTimer = 0;
    // Until the answer timer of a key we have not answered yet runs: the key is awaited.
    auto awaitAnswer = [&] {
      for (int i = 0; i < 3000; ++i) {
        if (gm->WaitingTimer.id != lastTimer && gm->AwaitedKey() >= 0) break;
        PumpFor(app, 0.002);
      }
      lastTimer = gm->WaitingTimer.id;
    };
    for (int round = 1; round <= 3; ++round) {
      for (int k = 0; k < round; ++k) {
        awaitAnswer();
        ASSERT_EQ(gm->gameSequence.size(), static_cast<std::size_t>(round));
        const SDL_Scancode key = keys[gm->gameSequence[static_cast<std::size_t>(k)] - '0'];
        PushKey(key, true);
        PushKey(key, false);
        PumpFor(app, 0.03);
      }
    }
    awaitAnswer();
    const SDL_Scancode wrong = keys[(gm->gameSequence[0] - '0' + 1) % 4];
    PushKey(wrong, true);
    PushKey(wrong, false);
    EXPECT_TRUE(PumpUntil(app, [&] { return gm->gameOver; }));
    EXPECT_EQ(gm->thisSequenceStep, 4);
  });
  const StreamFigures f = Measure(r);
  Report("Speed game", f);
  ExpectClean(f);
}

TEST_F(SdlApp, GoingToTheBackgroundDuringAToneFadesItOutAndBackInWithoutAClick) {
  // A long sine tone, whose own steps are small (key 2: 0.013 a sample at the master gain), so that any click
  // would stand out.
  std::uint64_t pressAt = 0;
  const Recording r = Record(dir.Path() / "pause.raw", [&](DesktopApp& app) {
    const Mixer& mixer = app.Audio().GetMixer();
    // The jingle's four notes are over.
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.VoicesStarted() >= 4 && mixer.InFlight() == 0; }));
    auto* gm = app.GetScene().FirstActive<GameManager>();
    ASSERT_NE(gm, nullptr);
    gm->waveStyle = 0;
    gm->keySoundLength = 1.5f;
    const std::uint64_t before = mixer.VoicesStarted();
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    for (int i = 0; i < 500 && mixer.VoicesStarted() == before; ++i)
      PumpFor(app, 0.002);
    pressAt = mixer.LastVoiceStartFrame();
    // A tenth of a second of the tone, then the pause: SDL writes silence of its own while the device is
    // paused, a buffer every 6 ms; then a tenth of a second more of the tone.
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.FramesRendered() >= pressAt + 4410; }));
    PushWindowEvent(app, SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(PumpUntil(app, [&] { return app.InBackground(); }));
    PumpFor(app, 0.05);
    const std::uint64_t paused = mixer.FramesRendered();
    PushWindowEvent(app, SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(PumpUntil(app, [&] { return mixer.FramesRendered() >= paused + 4410; }));
  });
  // Up to the pause, the stream's frames are the mixer's (while the device is paused, SDL writes silence of
  // its own).
  const std::size_t from = pressAt + r.offset;
  ASSERT_LT(from, r.stream.size());
  float step = 0.0f;
  std::size_t zeros = 0, longestSilence = 0;
  for (std::size_t i = from; i < r.stream.size(); ++i) {
    step = std::max(step, std::fabs(r.stream[i] - r.stream[i - 1]));
    zeros = r.stream[i] == 0.0f ? zeros + 1 : 0;
    if (i < from + 44100) longestSilence = std::max(longestSilence, zeros);
  }
  std::printf("background during a tone: silent for %zu samples, largest step %.5f\n", longestSilence,
              static_cast<double>(step));
  EXPECT_GE(longestSilence, 256u) << "the tone never paused";
  EXPECT_LT(step, kBoundaryStepBound);
}

TEST_F(SdlApp, WithoutAnAudioDeviceTheGameGoesOnSilentlyAndSaysSoOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  {
    DesktopApp app(clock.With());
    ASSERT_TRUE(app.Ready());
    clock.Run(app, 0.05);
    EXPECT_TRUE(app.Audio().OpenAttempted());
    EXPECT_FALSE(app.Audio().Open());
    for (int i = 0; i < 5; ++i) {
      PushKey(SDL_SCANCODE_W, true);
      PushKey(SDL_SCANCODE_W, false);
      clock.Run(app, 0.05);
    }
    EXPECT_GT(app.FramesRun(), 0u);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = err.find("no audio device"); at != std::string::npos;
       at = err.find("no audio device", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << err;
  EXPECT_NE(err.find("error: no audio device"), std::string::npos) << err;
}

TEST_F(SdlApp, TouchesAndClicksInALandscapeWindowReachTheRightControlsOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  SDL_SetWindowSize(app.Window(), 800, 300);
  clock.Run(app, 1.2);  // the jingle is over
  int w = 0, h = 0;
  SDL_GetWindowSize(app.Window(), &w, &h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 300);

  HeadlessPlatform hp;
  TraceObserver observer(hp.trace);
  app.GetScene().SetObserver(&observer);

  auto finger = [&](Uint32 type, SDL_FingerID id, const std::string& name) {
    const Vec2 at = InWindow(app, name);
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / static_cast<float>(w);
    e.tfinger.y = at.y / static_cast<float>(h);
    SDL_PushEvent(&e);
  };
  auto mouse = [&](Uint32 type, Uint32 which, const std::string& name) {
    const Vec2 at = InWindow(app, name);
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    SDL_PushEvent(&e);
  };

  // Two fingers hold two buttons at once.
  finger(SDL_FINGERDOWN, 7, "gameButtons[1]");
  finger(SDL_FINGERDOWN, 8, "gameButtons[2]");
  finger(SDL_FINGERUP, 7, "gameButtons[1]");
  finger(SDL_FINGERUP, 8, "gameButtons[2]");
  // The mouse event SDL makes of a touch is not a second press; a real click is.
  mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, "gameButtons[0]");
  mouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, "gameButtons[0]");
  mouse(SDL_MOUSEBUTTONDOWN, 0, "gameButtons[3]");
  mouse(SDL_MOUSEBUTTONUP, 0, "gameButtons[3]");
  clock.Run(app, 0.05);
  EXPECT_EQ(hp.trace.Matching("event Button_Pressed").size(), 3u);
  EXPECT_EQ(hp.trace.Matching("event Button_Pressed 1").size(), 1u);
  EXPECT_EQ(hp.trace.Matching("event Button_Pressed 2").size(), 1u);
  EXPECT_EQ(hp.trace.Matching("event Button_Pressed 3").size(), 1u);

  // The small menu button in the corner, and then the menu's own close control.
  mouse(SDL_MOUSEBUTTONDOWN, 0, "btnMenu");
  mouse(SDL_MOUSEBUTTONUP, 0, "btnMenu");
  clock.Run(app, 0.05);
  EXPECT_EQ(hp.trace.Matching("show panel_Menu").size(), 1u);
  finger(SDL_FINGERDOWN, 9, "btnCloseMenu");
  finger(SDL_FINGERUP, 9, "btnCloseMenu");
  clock.Run(app, 0.05);
  EXPECT_EQ(hp.trace.Matching("hide panel_Menu").size(), 1u);
  app.GetScene().SetObserver(nullptr);
}

// The store is preferences.sqlite in the user's data folder, or the file the command line names; either way
// the game reports the folder it lives in (the About screen shows it in the debug mode).
TEST_F(SdlApp, TheStoreLivesInTheDataFolderOrInTheFileGivenAndItsFolderIsReported) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path usual = dir.Path() / "vorlune" / "preferences.sqlite";
  struct Case {
    fs::path storePath;  // empty: the usual place
    fs::path file;       // where the store must be
  };
  const Case cases[] = {{dir.Path() / "elsewhere" / "mine.sqlite", dir.Path() / "elsewhere" / "mine.sqlite"},
                        {{}, usual}};
  fs::create_directories(dir.Path() / "elsewhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    {
      DesktopApp::Options options;
      options.storePath = c.storePath.string();
      DesktopApp app(clock.With(options));
      ASSERT_TRUE(app.Ready());
      EXPECT_EQ(app.GetScene().Services().app.DataFolder(), c.file.parent_path().string() + "/");
      clock.Run(app, 0.1);
    }
    EXPECT_TRUE(fs::is_regular_file(c.file));
    if (!c.storePath.empty()) {
      EXPECT_FALSE(fs::exists(usual)) << "the file given is the only store";
    }
  }
}

// The window's input goes to the game as events, each delivered in a frame: a recording holds each one before
// the frame that took it, and the runner, fed the file, presses what the window's game pressed and ends on
// its store.
TEST_F(SdlApp, ARecordingHoldsEveryInputBeforeItsFrameAndReplaysToTheSameStore) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path script = dir.Path() / "session.vsim";
  HeadlessPlatform hp;
  TraceObserver observer(hp.trace);
  double endTime = 0;
  std::uint64_t endFrame = 0;
  {
    DesktopApp::Options options;
    options.recordPath = script.string();
    DesktopApp app(clock.With(options));
    ASSERT_TRUE(app.Ready());
    SDL_SetWindowSize(app.Window(), 800, 300);  // landscape
    clock.Run(app, 1.2);                        // the jingle is over
    app.GetScene().SetObserver(&observer);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 4;
    const Vec2 at = InWindow(app, "gameButtons[2]");
    e.tfinger.x = at.x / 800.0f;
    e.tfinger.y = at.y / 300.0f;
    SDL_PushEvent(&e);
    PushWindowEvent(app, SDL_WINDOWEVENT_FOCUS_LOST);  // lets go of the finger
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, false);
    clock.Run(app, 0.1);
    PushWindowEvent(app, SDL_WINDOWEVENT_MINIMIZED);
    clock.Run(app, 0.1);
    PushWindowEvent(app, SDL_WINDOWEVENT_RESTORED);
    PushKey(SDL_SCANCODE_ESCAPE, true);  // opens the menu
    PushKey(SDL_SCANCODE_ESCAPE, false);
    clock.Run(app, 0.2);
    app.GetScene().SetObserver(nullptr);
    endTime = app.GetScene().Time();
    endFrame = app.GetScene().FrameCount();
  }
  std::ifstream in(script);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  const auto at = [&](const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  ASSERT_NE(at("start"), lines.end());
  EXPECT_LT(at("seed "), at("start"));
  EXPECT_LT(at("device-language "), at("start"));
  std::vector<std::string> inputs;  // every line after start that is not a frame
  for (auto it = at("start") + 1; it != lines.end(); ++it) {
    if (it->rfind("frame ", 0) != 0) inputs.push_back(it->substr(0, it->find(' ', it->find(' ') + 1)));
  }
  const std::vector<std::string> expected{"orientation landscape",
                                          "pointer down",
                                          "pointer cancel",
                                          "key down",
                                          "key up",
                                          "background",
                                          "foreground",
                                          "key down",
                                          "key up"};
  EXPECT_EQ(inputs, expected);
  EXPECT_EQ(lines.back().rfind("frame ", 0), 0u) << "the last input has no frame";

  // The replay, on a store of its own that the script presets.
  const fs::path replayStore = dir.Path() / "replay.sqlite";
  std::ostringstream trace, errors;
  {
    Runner runner(trace, errors, VORLUNE_SOURCE_DIR "/resources", replayStore.string());
    std::ifstream file(script);
    ASSERT_EQ(runner.Run(file), 0) << errors.str();
    // Every frame's time step read back exactly: the same game time to the last bit.
    EXPECT_EQ(runner.GetScene()->Time(), endTime);
    EXPECT_EQ(runner.GetScene()->FrameCount(), endFrame);
  }
  const auto entries = [&](const fs::path& file) {
    SqliteStore store(file.string(), hp);
    std::vector<std::string> all;
    for (const auto& entry : store.Entries())
      all.push_back(entry.key + " " + FormatStoreValue(entry));
    return all;
  };
  EXPECT_EQ(entries(replayStore), entries(dir.Path() / "vorlune" / "preferences.sqlite"));
  const auto presses = [](const std::string& text) {
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
      if (const auto e = line.find(" event ");
          e != std::string::npos && line.find("Button_Pressed") != std::string::npos)
        found.push_back(line.substr(e));
    }
    return found;
  };
  std::string windowTrace;
  for (const std::string& line : hp.trace.Lines())
    windowTrace += line + "\n";
  EXPECT_EQ(presses(trace.str()), presses(windowTrace));
  EXPECT_EQ(presses(trace.str()).size(), 2u);
  EXPECT_NE(trace.str().find("show panel_Menu"), std::string::npos);
}

TEST_F(SdlApp, InTheBackgroundTimeStandsStillAudioPausesAndTheStoreIsOnDisk) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  clock.Run(app, 0.2);
  app.GetScene().Services().store.SetInt("probe", 1);
  const fs::path wal = dir.Path() / "vorlune" / "preferences.sqlite-wal";
  ASSERT_TRUE(fs::exists(wal));
  ASSERT_GT(fs::file_size(wal), 0u);
  EXPECT_TRUE(app.Audio().Playing());

  PushWindowEvent(app, SDL_WINDOWEVENT_MINIMIZED);
  clock.Run(app, 0.05);
  ASSERT_TRUE(app.InBackground());
  const double frozen = app.GetScene().Time();
  const auto frames = app.FramesRun();
  clock.Run(app, 0.3);
  EXPECT_EQ(app.GetScene().Time(), frozen);
  EXPECT_EQ(app.FramesRun(), frames);
  EXPECT_FALSE(app.Audio().Playing());
  EXPECT_EQ(fs::file_size(wal), 0u);  // every write is in the database file

  PushWindowEvent(app, SDL_WINDOWEVENT_RESTORED);
  clock.Run(app, 0.3);
  EXPECT_FALSE(app.InBackground());
  EXPECT_TRUE(app.Audio().Playing());
  // Going on from where it stood, without the time away: the 0.3 s since, give or take a frame.
  EXPECT_NEAR(app.GetScene().Time(), frozen + 0.3, 1.5 / 60.0);
  EXPECT_EQ(app.GetScene().Services().store.GetInt("probe", 0), 1);
}

// Any event: it ends a rest, as a press or a window's change would.
void Wake() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

TEST_F(SdlApp, AFrameIsDrawnAgainOnlyWhenItsPictureChanges) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  // The colour flows of the title and the countdown never stop: without them, nothing moves once the jingle
  // is over.
  app.GetScene().FindByName("txtTitle")->SetActive(false);
  app.GetScene().FindByName("startMessage")->SetActive(false);
  clock.Run(app, 1.2);
  const auto run = app.FramesRun(), shown = app.FramesShown();
  clock.Run(app, 0.5);
  // Still outside a game, with nothing due, the loop rests: no frame runs until an event comes.
  EXPECT_LE(app.FramesRun(), run + 1);
  EXPECT_EQ(app.FramesShown(), shown);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a shade shows", [&] { app.GetScene().FindByName("buttonShade[3]")->SetActive(true); }},
      {"a colour",
       [&] {
         app.GetScene().FindByName("gameButtons[1]")->Get<Image>()->SetColour({1, 0, 1, 1});
       }},
      {"a text", [&] { app.GetScene().FindByName("tLastScore")->Get<TextLabel>()->SetText("12"); }},
      {"a scale", [&] { app.GetScene().FindByName("tLastScore")->scale = 1.5f; }},
      {"the window's size", [&] { SDL_SetWindowSize(app.Window(), 400, 400); }},
      {"an expose", [&] { PushWindowEvent(app, SDL_WINDOWEVENT_EXPOSED); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const auto before = app.FramesShown();
    c.make();
    Wake();
    clock.Run(app, 0.25);
    EXPECT_EQ(app.FramesShown(), before + 1);
  }
}

Sequence ShowAfter(Element* element, double seconds) {
  co_await WaitSeconds{seconds};
  element->SetActive(true);
}

TEST_F(SdlApp, ARestingLoopRunsAFrameOnlyWhenASequenceOrADecorationOnScreenIsDue) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  Scene& scene = app.GetScene();
  Element& title = *scene.FindByName("txtTitle");
  title.SetActive(false);
  scene.FindByName("startMessage")->SetActive(false);
  clock.Run(app, 1.2);  // past the jingle: the loop rests
  Element& shade = *scene.FindByName("buttonShade[2]");
  scene.PostInput([&] { scene.Sequences().Start(ShowAfter(&shade, 0.6), &shade); });
  Wake();
  clock.Run(app, 0.1);
  const auto run = app.FramesRun(), shown = app.FramesShown();
  clock.Run(app, 0.4);
  EXPECT_FALSE(shade.ActiveSelf());
  EXPECT_LE(app.FramesRun(), run + 1) << "no frame while the sequence waits";
  clock.Run(app, 0.25);
  // The frame the sequence was due in shows the shade, on time: resting, game time keeps up with the clock.
  EXPECT_TRUE(shade.ActiveSelf());
  EXPECT_EQ(app.FramesShown(), shown + 1);

  // The title's colour walk on screen is shown eight times a second while the loop rests.
  title.SetActive(true);
  Wake();
  clock.Run(app, 1.0);  // the walk shows at the display's rate for half a second, then rests
  const auto resting = app.FramesShown();
  clock.Run(app, 1.0);
  EXPECT_GE(app.FramesShown(), resting + 6);
  EXPECT_LE(app.FramesShown(), resting + 9);
}

TEST_F(SdlApp, TheQuitControlAndTheWindowsCloseEndTheLoop) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    DesktopApp app(clock.With());
    ASSERT_TRUE(app.Ready());
    clock.Run(app, 0.1);
    Scene& scene = app.GetScene();
    scene.FindByName("panel_Menu")->SetActive(true);
    // Quit asks first; its yes quits.
    scene.FindByName("btnQuit")->Get<Control>()->Tap();
    EXPECT_TRUE(app.Pump());
    ASSERT_TRUE(scene.FindByName("panel_QuitQuestion")->ActiveInTree());
    scene.FindByName("btnQuitYes")->Get<Control>()->Tap();
    EXPECT_FALSE(app.Pump());
  }
  {
    DesktopApp app(clock.With());
    ASSERT_TRUE(app.Ready());
    clock.Run(app, 0.1);
    PushWindowEvent(app, SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(app.Pump());
  }
}

// Moves its element on the fixed tick once told to, as a pop-up whose time is up starts to leave.
struct MovesOnceTold : ComponentOf<MovesOnceTold> {
  bool told = false;
  void FixedUpdate(float dt_sec) override {
    if (told) GetElement().position.x += 200.0f * dt_sec;
  }
};

Sequence TellAfter(MovesOnceTold* mover, double seconds) {
  co_await WaitSeconds{seconds};
  mover->told = true;
}

TEST_F(SdlApp, WhatAWokenSequenceSetsGoingIsShownThoughItMovesOnlyFromTheNextTick) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  Scene& scene = app.GetScene();
  // Nothing on screen moves by itself: no decoration wakes a resting loop.
  scene.FindByName("txtTitle")->SetActive(false);
  scene.FindByName("startMessage")->SetActive(false);
  // A square on top of everything, where the hidden title was.
  Element& square = scene.Roots().back()->AddChild("mover");
  square.position = {-300.0f, -750.0f, 0.0f};
  square.size = {100.0f, 100.0f};
  square.Add<Image>(Colour{1.0f, 0.0f, 1.0f, 1.0f});
  auto& mover = square.Add<MovesOnceTold>();
  clock.Run(app, 1.2);  // past the jingle: the loop rests
  // Due between two ticks and at a tick: either way the frame it wakes in shows nothing new yet.
  for (const double due : {0.61, 0.6}) {
    SCOPED_TRACE(due);
    mover.told = false;
    scene.PostInput([&] { scene.Sequences().Start(TellAfter(&mover, due), &square); });
    Wake();
    clock.Run(app, 1.0);
    ASSERT_TRUE(mover.told);
    const float x = square.position.x;
    clock.Run(app, 0.5);
    EXPECT_GT(square.position.x, x + 50.0f) << "the loop rested on the frame the sequence woke in";
  }
}

TEST_F(SdlApp, ThePhonesBackKeyAndTheArrowsReachTheScreenOnTopAndTheRingIsDrawn) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  clock.Run(app, 0.1);
  const Element& panel = *app.GetScene().FindByName("panel_Menu");
  const KeyNavigator& keys = *app.GetScene().FirstActive<KeyNavigator>();
  PushKey(SDL_SCANCODE_AC_BACK, true);
  PushKey(SDL_SCANCODE_AC_BACK, false);
  clock.Run(app, 0.1);
  ASSERT_TRUE(panel.ActiveInTree());
  // The focus comes with the first arrow, and its frame is drawn; a held arrow moves it on.
  const std::uint64_t shown = app.FramesShown();
  PushKey(SDL_SCANCODE_DOWN, true);
  clock.Run(app, 0.1);
  ASSERT_NE(keys.Focused(), nullptr);
  EXPECT_EQ(keys.Focused()->Name(), "sldGameMode");
  EXPECT_GT(app.FramesShown(), shown);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_DOWN;
  SDL_PushEvent(&repeat);
  PushKey(SDL_SCANCODE_DOWN, false);
  clock.Run(app, 0.1);
  EXPECT_EQ(keys.Focused()->Name(), "modeChoice[0]");
  PushKey(SDL_SCANCODE_AC_BACK, true);
  PushKey(SDL_SCANCODE_AC_BACK, false);
  clock.Run(app, 0.1);
  EXPECT_FALSE(panel.ActiveInTree());
}

TEST(SdlLocale, TheDeviceLanguageComesFromTheLocaleAndCGivesNothing) {
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  const struct {
    const char* lang;
    std::optional<std::string> language;
  } cases[] = {{"de_DE.UTF-8", "de"},     {"fr_FR", "fr"},     {"ga_IE.UTF-8", "ga"},
               {"C.UTF-8", std::nullopt}, {"C", std::nullopt}, {"POSIX", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(SdlAppInfo().DeviceLanguage(), c.language);
  }
  // The codes as SDL hands them over.
  EXPECT_EQ(SdlAppInfo::LanguageCode("EN"), "en");
  EXPECT_EQ(SdlAppInfo::LanguageCode("fil"), "fil");
  EXPECT_EQ(SdlAppInfo::LanguageCode("zh-Hans"), "zh");
  EXPECT_EQ(SdlAppInfo::LanguageCode(""), std::nullopt);
  EXPECT_EQ(SdlAppInfo::LanguageCode("e1"), std::nullopt);
}

// A window of the dummy driver with its software renderer, and the renderer under test.
class SdlDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    window = SDL_CreateWindow("test", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr);
    renderer = std::make_unique<SdlRenderer>(
        sdl, std::string(VORLUNE_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", console);
    ASSERT_TRUE(renderer->HasFont());
  }
  void TearDown() override {
    renderer.reset();
    if (sdl != nullptr) SDL_DestroyRenderer(sdl);
    if (window != nullptr) SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
  }

  // Draws into a target of the given size and reads it back as RGBA.
  std::vector<Uint32> DrawAt(const Scene& scene, int w, int h) {
    SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
    EXPECT_NE(target, nullptr) << SDL_GetError();
    SDL_SetRenderTarget(sdl, target);
    renderer->Draw(scene, Letterbox::Fit(w, h, kScreenWidth, kScreenHeight));
    std::vector<Uint32> pixels(static_cast<std::size_t>(w * h));
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels.data(), w * 4);
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_DestroyTexture(target);
    return pixels;
  }

  StderrLog console;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
};

struct Rgb {
  int r, g, b;
};
Rgb At(const std::vector<Uint32>& pixels, int w, Vec2 p) {
  const Uint32 v = pixels[static_cast<std::size_t>(static_cast<int>(p.y) * w + static_cast<int>(p.x))];
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255)};
}

// The game's layout on a headless platform (the store preset by `preset`), past the welcome jingle, which
// lights the buttons.
struct BoardPastTheJingle {
  HeadlessPlatform hp;
  DesktopBackends backends;  // outlives the scene
  Scene scene{hp.Services(), 1};
  explicit BoardPastTheJingle(const std::function<void(KeyValueStore&)>& preset = {}) {
    if (preset) preset(hp.UntracedStore());
    BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
    scene.Load();
    for (int i = 0; i < 90; ++i)
      scene.Step(1.0 / 60);
  }
};

TEST_F(SdlDrawing, TextIsRasterisedOnceUntilItsLabelChanges) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  Element& e = root.AddChild("label");
  e.size = {1000, 100};
  TextLabel& label = e.Add<TextLabel>("Ready", 64.0f);
  Element& other = root.AddChild("other");
  other.position = {0, 300, 0};
  other.size = {1000, 100};
  other.Add<TextLabel>("Steady", 64.0f);
  scene.Load();

  DrawAt(scene, 540, 960);
  EXPECT_EQ(renderer->TextBuilds(), 2u);
  // Colour, gradient, alpha and scale are drawing matters, and a label shown again keeps its text.
  label.SetColour({1, 0, 0, 0.5f});
  label.SetGradient(TextLabel::Gradient{{1, 1, 1, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}});
  e.scale = 2.5f;
  DrawAt(scene, 540, 960);
  e.SetActive(false);
  DrawAt(scene, 540, 960);
  e.SetActive(true);
  DrawAt(scene, 540, 960);
  EXPECT_EQ(renderer->TextBuilds(), 2u);

  label.SetText("Go");
  DrawAt(scene, 540, 960);
  DrawAt(scene, 540, 960);
  EXPECT_EQ(renderer->TextBuilds(), 3u);

  // A label that leaves the tree gives its texture back.
  EXPECT_EQ(renderer->CachedTexts(), 2u);
  scene.Remove(other);
  scene.Step(1.0 / 60);
  DrawAt(scene, 540, 960);
  EXPECT_EQ(renderer->CachedTexts(), 1u);
}

// Bad texts and outputs: a 1.2 MB text in a box it cannot fill, an empty one, a 1x1 and a 16000x16000 window.
// The huge one is cut (one console line, once), drawn inside its box at every size and laid out once.
TEST_F(SdlDrawing, AHugeTextIsCutOnceWithOneConsoleLineAndStaysInItsBoxAtAnyOutputSize) {
  HeadlessPlatform hp;
  SdlRenderer own(sdl, std::string(VORLUNE_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", hp);
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  Element& e = root.AddChild("hugeText");
  e.size = {960, 200};
  std::string huge;
  while (huge.size() < 1'200'000)
    huge += "Sequence \xC3\xA9t\xC3\xA9 ";
  const TextLabel& label = e.Add<TextLabel>(huge, 40.0f);
  Element& empty = root.AddChild("emptyText");
  empty.position = {0, 300, 0};
  empty.size = {1000, 60};
  empty.Add<TextLabel>("", 40.0f);
  scene.Load();

  SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 540, 960);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  SDL_SetRenderTarget(sdl, target);
  for (const auto& [w, h] :
       {std::pair{540, 960}, std::pair{1, 1}, std::pair{16000, 16000}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // Only the target's corner of a large output is kept: the texts are still made at its scale.
    own.Draw(scene, Letterbox::Fit(w, h, kScreenWidth, kScreenHeight));
    const SdlRenderer::DrawnText* drawn = own.DrawnTextOf(label);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->layout.capped);
    EXPECT_TRUE(drawn->layout.cut);
    EXPECT_EQ(drawn->layout.fontSize, kLeastTextSize);  // the floor: the least size, above 60 % of 40
    EXPECT_LE(drawn->size.x, 960.0f);
    EXPECT_LE(drawn->size.y, 200.0f);
  }
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_DestroyTexture(target);
  const auto& lines = hp.trace.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("hugeText") != std::string::npos; }),
            1)
      << ::testing::PrintToString(lines);
  // Laid out once; rasterised again only when the output scale changed, never for an unchanged frame.
  EXPECT_EQ(own.TextLayouts(), 1u);
  EXPECT_EQ(own.TextBuilds(), 4u);
}

// The same lines at every output size: rasterised at another pixel size, a text never grows past its box.
TEST_F(SdlDrawing, EveryTextStaysInItsBoxAtEveryOutputSize) {
  HeadlessPlatform hp;
  DesktopBackends backends;  // outlives the scene
  Scene scene(hp.Services(), 1);
  BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
  scene.Load();
  scene.FindByName("panel_Menu")->SetActive(true);
  scene.Step(1.0 / 60);
  SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 540, 960);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  SDL_SetRenderTarget(sdl, target);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{45, 80}, std::pair{333, 592}, std::pair{777, 1381},
                             std::pair{16000, 16000}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    renderer->Draw(scene, Letterbox::Fit(w, h, kScreenWidth, kScreenHeight));
    int drawn = 0;
    for (const TextLabel* label : scene.AllOfKind<TextLabel>()) {
      const SdlRenderer::DrawnText* text = label->IsActive() ? renderer->DrawnTextOf(*label) : nullptr;
      if (text == nullptr) continue;
      ++drawn;
      const Vec2 box = label->GetElement().size;
      EXPECT_LE(text->size.x, box.x + 0.01f) << label->GetElement().Name();
      EXPECT_LE(text->size.y, box.y + 0.01f) << label->GetElement().Name();
    }
    EXPECT_GE(drawn, 20);
  }
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_DestroyTexture(target);
}

TEST_F(SdlDrawing, EveryControlShowsInItsColourInLandscapeAndTinyOutputs) {
  BoardPastTheJingle board;
  Scene& scene = board.scene;
  const Rgb firstRun[4] = {{255, 235, 4}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
  for (const auto& [w, h] :
       {std::pair{960, 540}, std::pair{2000, 300}, std::pair{90, 160}, std::pair{45, 80}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const auto pixels = DrawAt(scene, w, h);
    const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
    for (int k = 0; k < 4; ++k) {
      const Element* button = scene.FindByName("gameButtons[" + std::to_string(k) + "]");
      const Rgb c = At(pixels, w, box.ToPixels(BoxOnScreen(*button, {kScreenWidth, kScreenHeight}).centre));
      EXPECT_NEAR(c.r, firstRun[k].r, 8) << k;
      EXPECT_NEAR(c.g, firstRun[k].g, 8) << k;
      EXPECT_NEAR(c.b, firstRun[k].b, 8) << k;
    }
    // The menu button and the centre control show (not the background, not a bar).
    for (const char* name : {"btnMenu", "centerControl"}) {
      const ScreenBox b = BoxOnScreen(*scene.FindByName(name), {kScreenWidth, kScreenHeight});
      const Rgb c = At(pixels, w, box.ToPixels({b.centre.x, b.centre.y + 0.5f * b.half.y}));
      const Rgb background = At(pixels, w, box.ToPixels({20, 1900}));
      EXPECT_NE(c.r + c.g + c.b, background.r + background.g + background.b) << name;
    }
    // The bars are black, the screen is not.
    if (box.offsetX >= 2.0f) {
      const Rgb bar = At(pixels, w, {box.offsetX * 0.5f, static_cast<float>(h) * 0.5f});
      EXPECT_EQ(bar.r + bar.g + bar.b, 0);
    }
  }
}

TEST_F(SdlDrawing, AHeldKnobAndAHeldToggleLookPressedAndAreDrawnAgain) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  Element& s = root.AddChild("slider");
  s.size = {600, 110};
  Slider& slider = s.Add<Slider>(0.0f, 1.0f, false);
  slider.SetValueWithoutNotify(0.5f);
  Element& t = root.AddChild("toggle");
  t.position = {0, 400, 0};
  t.size = {300, 100};
  Toggle& toggle = t.Add<Toggle>(false);
  scene.Load();
  const int w = 540, h = 960;
  const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
  // Beside the knob (in the halo of a held one), and on the toggle's plate.
  const Vec2 besideKnob = box.ToPixels({540 + 50, 960}), plate = box.ToPixels({540 + 120, 960 + 400});
  const auto idle = DrawAt(scene, w, h);

  slider.Hold();
  toggle.Hold();
  EXPECT_FALSE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(renderer->Changed(scene, box))));
  const auto held = DrawAt(scene, w, h);
  const auto brightness = [&](const std::vector<Uint32>& pixels, Vec2 p) {
    const Rgb c = At(pixels, w, p);
    return c.r + c.g + c.b;
  };
  EXPECT_GT(brightness(held, besideKnob), brightness(idle, besideKnob) + 30);
  EXPECT_GT(brightness(held, plate), brightness(idle, plate) + 30);

  slider.LetGo();
  toggle.LetGo();
  EXPECT_FALSE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(renderer->Changed(scene, box))));
  EXPECT_TRUE(DrawAt(scene, w, h) == idle) << "let go, they look as before";
}

// Only what is seen and changed is drawn again: a change under a full-screen panel or off the screen changes
// nothing, and a region drawn over the last frame (an image recoloured, one shrunk, a label's text changed)
// gives the same pixels as drawing the whole frame afresh.
TEST_F(SdlDrawing, OnlyWhatIsSeenAndChangedIsDrawnAgainAndTheRegionMatchesAWholeFrame) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  root.Add<Image>(Colour{0.1f, 0.1f, 0.2f, 1.0f});
  Element& a = root.AddChild("a");
  a.position = {-300, -500, 0};
  a.size = {300, 300};
  Image& aImage = a.Add<Image>(Colour{1, 0, 0, 1}, Image::Shape::Circle);
  Element& b = root.AddChild("b");
  b.position = {300, 500, 0};
  b.size = {300, 300};
  b.Add<Image>(Colour{0, 1, 0, 1});
  Element& t = root.AddChild("label");
  t.position = {0, 0, 0};
  t.size = {800, 200};
  TextLabel& label = t.Add<TextLabel>("one", 90.0f, Colour{1, 1, 1, 1});
  Element& away = root.AddChild("away");
  away.position = {5000, 0, 0};
  away.size = {100, 100};
  Image& awayImage = away.Add<Image>(Colour{1, 1, 1, 1});
  Element& panel = root.AddChild("panel");
  panel.size = {kScreenWidth, kScreenHeight};
  panel.Add<Image>(Colour{0.2f, 0.2f, 0.2f, 1.0f});
  panel.SetActive(false);
  scene.Load();
  const int w = 540, h = 960;
  const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);

  SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  SDL_SetRenderTarget(sdl, target);
  renderer->Draw(scene, box);
  const auto contains = [](const SDL_Rect& region, Vec2 p) {
    const SDL_Point point{static_cast<int>(p.x), static_cast<int>(p.y)};
    return SDL_PointInRect(&point, &region) == SDL_TRUE;
  };
  const Vec2 aCentre = box.ToPixels({540 - 300, 960 - 500}), bCentre = box.ToPixels({540 + 300, 960 + 500});
  const Vec2 labelCentre = box.ToPixels({540, 960});

  awayImage.SetColour(Colour{0, 0, 0, 1});
  EXPECT_TRUE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(renderer->Changed(scene, box))));

  struct Change {
    const char* what;
    std::function<void()> make;
    Vec2 inside;
  };
  const std::vector<Change> changes{
      {"recoloured",
       [&] {
         aImage.SetColour(Colour{0, 0, 1, 1});
       },
       aCentre},
      {"shrunk", [&] { a.scale = 0.5f; }, aCentre},
      {"new text", [&] { label.SetText("two, longer"); }, labelCentre},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    const SDL_Rect region = renderer->Changed(scene, box);
    EXPECT_TRUE(contains(region, change.inside));
    EXPECT_FALSE(contains(region, bCentre));
    SDL_SetRenderTarget(sdl, target);
    renderer->Draw(scene, box, &region);
    std::vector<Uint32> patched(static_cast<std::size_t>(w * h));
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA8888, patched.data(), w * 4);
    EXPECT_TRUE(patched == DrawAt(scene, w, h));
    // DrawAt drew the whole frame elsewhere: the target has it too from here on.
    SDL_SetRenderTarget(sdl, target);
    renderer->Draw(scene, box);
  }

  panel.SetActive(true);
  const SDL_Rect opened = renderer->Changed(scene, box);
  EXPECT_TRUE(contains(opened, aCentre) && contains(opened, bCentre));
  renderer->Draw(scene, box);
  aImage.SetColour(Colour{1, 1, 0, 1});
  label.SetText("three");
  EXPECT_TRUE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(renderer->Changed(scene, box))));
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_DestroyTexture(target);
}

// A colour walk changes its label on every tick, but is drawn again only when its own period has passed;
// anything else that changes beside it is drawn at once.
TEST_F(SdlDrawing, AColourWalkIsDrawnAtItsOwnRateAndOtherChangesAtOnce) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  root.Add<Image>(Colour{0.1f, 0.1f, 0.2f, 1.0f});
  Element& title = root.AddChild("title");
  title.position = {0, -600, 0};
  title.size = {800, 200};
  AddColourFlow(title.Add<TextLabel>("Title", 90.0f, Colour{1, 1, 1, 1}), 0.95f, 1.05f, 0.1f);
  Element& b = root.AddChild("b");
  b.position = {0, 500, 0};
  b.size = {300, 300};
  Image& bImage = b.Add<Image>(Colour{0, 1, 0, 1});
  scene.Load();
  const Letterbox box = Letterbox::Fit(540, 960, kScreenWidth, kScreenHeight);
  // A renderer on a clock of the test's own.
  double now = 0.0;
  SdlRenderer own(sdl, std::string(VORLUNE_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", console,
                  [&] { return now; });
  const auto drawChanged = [&] {
    const SDL_Rect region = own.Changed(scene, box);
    if (!SDL_RectEmpty(&region)) own.Draw(scene, box, &region);
    return region;
  };
  own.Draw(scene, box);
  now += 0.05;
  scene.Step(0.03);
  EXPECT_FALSE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(drawChanged())));
  // A hundredth of a second later: the walk waits, a change beside it does not.
  now += 0.01;
  scene.Step(0.03);
  EXPECT_TRUE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(drawChanged())));
  bImage.SetColour(Colour{0, 0, 1, 1});
  const SDL_Rect other = drawChanged();
  const SDL_Point bCentre{270, 480 + static_cast<int>(500 * box.scale)};
  EXPECT_TRUE(SDL_PointInRect(&bCentre, &other));
  now += 0.05;
  scene.Step(0.03);
  EXPECT_FALSE(SDL_RectEmpty(&static_cast<const SDL_Rect&>(drawChanged())));
}

// Windows of every shape, the extremes among them: each is arranged for its shape, draws, and the game goes
// on. (How long a turn of the loop takes is printed, not judged: a 16000 x 16000 window makes SDL allocate a
// window surface of about a gigabyte, which takes as long as the machine needs.)
TEST_F(SdlApp, WindowsOfAnyShapeFromOnePixelToSixteenThousandKeepTheGameRunning) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopApp app(clock.With());
  ASSERT_TRUE(app.Ready());
  clock.Run(app, 0.3);
  struct Shape {
    int w, h;
    float logicalWidth;
  };
  for (const Shape& s : {Shape{1, 1, 1080}, Shape{1920, 1080, 1920}, Shape{16000, 16000, 1080},
                         Shape{16000, 900, 1920}, Shape{1280, 720, 1920}, Shape{720, 1280, 1080}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    SDL_SetWindowSize(app.Window(), s.w, s.h);
    const std::uint64_t shown = app.FramesShown(), run = app.FramesRun();
    std::chrono::duration<double> longest{0};
    // A second of the loop's turns (60 on the stepped clock): every frame due runs, and those that look
    // different are drawn.
    for (int turn = 0; turn < 60; ++turn) {
      const auto before = std::chrono::steady_clock::now();
      clock.Run(app, 1.0 / 60.0);
      longest = std::max<std::chrono::duration<double>>(longest, std::chrono::steady_clock::now() - before);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(app.Window(), &w, &h);
    std::printf("%dx%d: %llu frames run, longest turn of the loop %.3f s\n", w, h,
                static_cast<unsigned long long>(app.FramesRun() - run), longest.count());
    EXPECT_GT(app.FramesShown(), shown);
    EXPECT_GT(app.FramesRun(), run + 1);
    EXPECT_EQ(app.LogicalScreen().x, s.logicalWidth);
  }
}

// The symbols on the game buttons as the renderer fills them: each in its own shape, in its mark colour on
// the button's face, and lit with the button when it flashes.
TEST_F(SdlDrawing, TheButtonSymbolsAreDrawnInTheirShapesAndLightWithTheirButtons) {
  BoardPastTheJingle board([](KeyValueStore& store) { store.SetInt("ButtonSymbols", 1); });
  Scene& scene = board.scene;
  const int w = 1080, h = 1920;
  const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
  const auto near = [](Rgb a, const Colour& c, int margin) {
    const Colour q = Quantised(c);
    return std::abs(a.r - static_cast<int>(std::lround(q.r * 255))) <= margin &&
           std::abs(a.g - static_cast<int>(std::lround(q.g * 255))) <= margin &&
           std::abs(a.b - static_cast<int>(std::lround(q.b * 255))) <= margin;
  };
  // Points of the symbol's box (as fractions of its half size) that tell the four shapes apart: the centre,
  // the top left corner, the right side's middle, a point on the diagonal and one near the bottom left.
  const Vec2 probes[] = {{0, 0}, {-0.85f, -0.85f}, {0.7f, 0}, {0.55f, 0.55f}, {-0.75f, 0.8f}};
  const std::array<std::string, 4> expected{"10110", "10011", "11111", "10100"};  // circle, triangle, ...
  for (bool lit : {false, true}) {
    for (int k = 0; k < 4; ++k) {
      const std::string n = std::to_string(k);
      scene.FindByName("buttonShade[" + n + "]")->SetActive(lit);
      const auto pixels = DrawAt(scene, w, h);
      const Colour plain = scene.FindByName("gameButtons[" + n + "]")->Get<Image>()->GetColour();
      const Colour face = lit ? LitColour(plain) : plain;
      const ScreenBox symbol = BoxOnScreen(*scene.FindByName("gameButtons[" + n + "]_symbol"), {w, h});
      std::string inside;
      for (const Vec2& p : probes) {
        const Rgb c =
            At(pixels, w,
               box.ToPixels({symbol.centre.x + p.x * symbol.half.x, symbol.centre.y + p.y * symbol.half.y}));
        const bool mark = near(c, MarkColour(face), 10);
        EXPECT_TRUE(mark || near(c, face, 10))
            << k << (lit ? " lit" : "") << ": " << c.r << " " << c.g << " " << c.b;
        inside += mark ? '1' : '0';
      }
      EXPECT_EQ(inside, expected[static_cast<std::size_t>(k)]) << k << (lit ? " lit" : "");
      scene.FindByName("buttonShade[" + n + "]")->SetActive(false);
    }
  }
}

// A held or flashed game button lights up brighter in the window, whatever its colour: the first-run yellow
// and green (too bright to stand apart by brightening alone) also glow white just outside their edge, where
// the dark board shows otherwise; red and blue light up enough by themselves.
TEST_F(SdlDrawing, ALitButtonIsBrighterThanItsRestFaceAndAPaleOneGlows) {
  BoardPastTheJingle board;
  Scene& scene = board.scene;
  const int w = 1080, h = 1920;
  const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
  const auto mean = [](Rgb c) { return (c.r + c.g + c.b) / 3.0; };
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(k);
    const ScreenBox face = BoxOnScreen(*scene.FindByName("gameButtons[" + n + "]"), {w, h});
    // A quarter of the way in from the face's outer side, level with its centre; and a few units outside that
    // side, on the board.
    const float outward = k % 2 == 0 ? -1.0f : 1.0f;
    const Vec2 inside{face.centre.x + outward * face.half.x * 0.5f, face.centre.y};
    const Vec2 outside{face.centre.x + outward * (face.half.x + 4.0f), face.centre.y};
    const auto rest = DrawAt(scene, w, h);
    scene.FindByName("buttonShade[" + n + "]")->SetActive(true);
    const auto lit = DrawAt(scene, w, h);
    scene.FindByName("buttonShade[" + n + "]")->SetActive(false);
    const Rgb restFace = At(rest, w, box.ToPixels(inside)), litFace = At(lit, w, box.ToPixels(inside));
    EXPECT_GT(mean(litFace), mean(restFace) + 20) << k;
    EXPECT_TRUE(litFace.r >= restFace.r && litFace.g >= restFace.g && litFace.b >= restFace.b) << k;
    const bool glows = k < 2;  // yellow and green
    EXPECT_EQ(mean(At(lit, w, box.ToPixels(outside))) > mean(At(rest, w, box.ToPixels(outside))) + 100, glows)
        << k;
  }
}

// A scrolled label (the diagnostics log) is cut at its box, never drawn over what lies around it, and its
// scroll shows the rest; a disabled toggle dims the caption on it too.
TEST_F(SdlDrawing, AScrolledLabelStaysInItsBoxAndADisabledToggleDimsItsCaption) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  Element& root = scene.AddRoot("root");
  root.size = {kScreenWidth, kScreenHeight};
  Element& logBox = root.AddChild("log");
  logBox.position = {0, -400, 0};
  logBox.size = {900, 200};
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += "line " + std::to_string(line) + " of the log, long enough to be seen\n";
  TextLabel& log = logBox.Add<TextLabel>(text, 40.0f);
  log.SetScroll(0.0f);
  Element& tile = root.AddChild("tile");
  tile.position = {0, 400, 0};
  tile.size = {400, 120};
  Toggle& toggle = tile.Add<Toggle>(false);
  Element& caption = tile.AddChild("caption");
  caption.size = tile.size;
  caption.Add<TextLabel>("MMMMMM", 80.0f);
  scene.Load();
  const int w = 540, h = 960;
  const Letterbox box = Letterbox::Fit(w, h, kScreenWidth, kScreenHeight);
  // Bright pixels in a band of logical rows.
  const auto bright = [&](const std::vector<Uint32>& pixels, float top, float bottom) {
    int n = 0;
    for (int y = static_cast<int>(box.ToPixels({0, top}).y);
         y < static_cast<int>(box.ToPixels({0, bottom}).y); ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgb c = At(pixels, w, {static_cast<float>(x), static_cast<float>(y)});
        n += c.r + c.g + c.b > 600 ? 1 : 0;
      }
    }
    return n;
  };
  const auto top = DrawAt(scene, w, h);
  EXPECT_GT(bright(top, 460, 660), 200);  // the log's box shows text
  EXPECT_EQ(bright(top, 0, 459), 0);      // nothing above it
  EXPECT_EQ(bright(top, 661, 1250), 0);   // nor below it, down to near the tile
  log.SetScroll(1.0f);
  const auto end = DrawAt(scene, w, h);
  EXPECT_GT(bright(end, 460, 660), 200);
  EXPECT_EQ(bright(end, 0, 459) + bright(end, 661, 1250), 0);
  EXPECT_NE(top, end);  // another part of the text

  const int enabled = bright(end, 1300, 1420);
  EXPECT_GT(enabled, 100);
  toggle.SetInteractable(false);
  EXPECT_EQ(bright(DrawAt(scene, w, h), 1300, 1420), 0);  // dimmed below bright
}

}  // namespace
}  // namespace vorlune
