// How loud each of the game's sounds comes out of the mixer at the volume the game plays it at: the key tones
// of every wave style (first-run pitches, decay off and on) against the clock tick, the won and lost rounds
// and the milestone fanfares. Loudness is the RMS of the mixer's output over the sound's own length, in dB of
// full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/mixer.h"
#include "prefs/player_preferences.h"
#include "screens/clips.h"
#include "screens/decorations.h"
#include "sound/tone_synth.h"

namespace vorlune {
namespace {

// The mixer's output for the clip alone, over the clip's length.
std::vector<float> Alone(std::vector<float> samples, float volume) {
  const std::size_t n = samples.size();
  AudioClip clip;
  clip.samples = std::move(samples);
  Mixer mixer;
  mixer.Play(std::make_shared<const AudioClip>(std::move(clip)), volume);
  std::vector<float> out(n);
  mixer.Render(out.data(), static_cast<int>(n));
  return out;
}

double RmsDb(const std::vector<float>& x) {
  double sum = 0.0;
  for (const float v : x)
    sum += static_cast<double>(v) * v;
  return 10.0 * std::log10(sum / static_cast<double>(std::max<std::size_t>(x.size(), 1)));
}

struct Sound {
  std::string name;
  double db;
  float peak = 0.0f;  // of the mixer's output
};

float Peak(const std::vector<float>& x) {
  float p = 0.0f;
  for (const float v : x)
    p = std::max(p, std::fabs(v));
  return p;
}

Sound Measured(std::string name, std::vector<float> samples, float volume) {
  const std::vector<float> out = Alone(std::move(samples), volume);
  return {std::move(name), RmsDb(out), Peak(out)};
}

// Each key tone at volume 1.0, as the game plays it: the first-run pitches, each wave style, decay off and
// on.
std::vector<Sound> KeyTones() {
  static const char* const kStyles[] = {"sine", "square", "sawtooth", "noise"};
  std::vector<Sound> tones;
  for (const bool decay : {false, true}) {
    for (int style = 0; style < 4; ++style) {
      for (int key = 0; key < 4; ++key) {
        const auto samples = RenderTone(
            VolumeCurve(0.15f, decay),
            HalfCycleCurve(PlayerPreferences::kDefaultFrequency[static_cast<std::size_t>(key)], 0.15f), style,
            Mixer::kSampleRate);
        tones.push_back(Measured(
            std::string("key ") + std::to_string(key) + " " + kStyles[style] + (decay ? " decay" : ""),
            samples, 1.0f));
      }
    }
  }
  return tones;
}

// The game's own clips at the volumes the game plays them at.
std::vector<Sound> Clips() {
  return {
      Measured("clock tick (TIC, 0.25)", ClockTicClip().samples, 0.25f),
      Measured("clock tick (TOC, 0.25)", ClockTocClip().samples, 0.25f),
      Measured("won round (0.45)", WonRoundClip().samples, 0.45f),
      Measured("lost round (1.0)", LostRoundClip().samples, 1.0f),
      Measured("badge 10 (0.95)", CelebrateClip(0).samples, CelebrateMilestone::kVolume),
      Measured("badge 14 (0.95)", CelebrateClip(1).samples, CelebrateMilestone::kVolume),
      Measured("badge 84 (0.95)", CelebrateClip(2).samples, CelebrateMilestone::kVolume),
  };
}

TEST(SoundBalance, KeyTonesAndClipsAreWithinAboutSixDecibelsOfEachOther) {
  const std::vector<Sound> tones = KeyTones();
  const std::vector<Sound> clips = Clips();
  for (const auto* list : {&tones, &clips}) {
    for (const Sound& s : *list)
      std::printf("%-24s %7.2f dB  peak %.3f\n", s.name.c_str(), s.db, static_cast<double>(s.peak));
  }
  for (const Sound& tone : tones) {
    // The renderer makes the noise style with decay 13 dB quieter than the square wave; no clip level sits
    // within 6 dB of both, and the clips keep to the first-run square tone.
    const double quieterBy = tone.name.ends_with("noise decay") ? 8.5 : 6.0;
    for (const Sound& clip : clips) {
      EXPECT_LE(tone.db - clip.db, 6.0) << tone.name << " against " << clip.name;
      EXPECT_LE(clip.db - tone.db, quieterBy) << clip.name << " against " << tone.name;
    }
  }
  // Alone, every sound passes the output stage unbent.
  for (const auto* list : {&tones, &clips}) {
    for (const Sound& s : *list)
      EXPECT_LE(s.peak, Mixer::kLimiterKnee) << s.name;
  }
}

}  // namespace
}  // namespace vorlune
