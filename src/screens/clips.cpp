#include "screens/clips.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_manager.h"
#include "screens/decorations.h"

namespace vorlune {

namespace {

constexpr int kRate = 44100;

// How loud every clip sounds at the volume the game plays it at: the RMS of the clip times that volume, in
// the units of a key tone, whose loudest (a square wave at volume 1) has an RMS of 1. About 5 dB under that
// tone, and above the quietest key tones by as little, so that a key tone and the clip heard beside it are
// never far apart whichever wave style is chosen.
constexpr double kLoudness = 0.56;
// The volumes the game plays the clips at are GameManager's (the clock, the won and the lost round) and
// CelebrateMilestone::kVolume (the milestone fanfare).

constexpr float kAttack_sec = 0.004f;
constexpr float kEndRamp_sec = 0.003f;

// Appends a note of the given pitch (gliding to pitchEnd): a short attack, an exponential fall of `fall`
// nepers over the note, and a short ramp to silence at its end, so that notes follow each other without a
// step. The clips are made while the layout is built, at every start: a steady pitch turns a phasor by a
// fixed angle each sample, and the fall is a fixed factor, so a note costs no sine or exponential a sample.
void AddNote(std::vector<float>& out, float pitch_hz, float pitchEnd_hz, float length_sec, double fall,
             bool square) {
  const int n = static_cast<int>(length_sec * kRate);
  out.reserve(out.size() + static_cast<std::size_t>(std::max(n, 0)));
  const double decay = std::exp(-fall / (static_cast<double>(length_sec) * kRate));
  double release = 1.0;
  const double step = 2.0 * std::numbers::pi * pitch_hz / kRate;
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  double re = turnCos, im = turnSin;  // the phase after the first sample's step
  float phase = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float s = 0.0f;
    if (pitch_hz == pitchEnd_hz) {
      s = static_cast<float>(im);
      const double next = re * turnCos - im * turnSin;
      im = im * turnCos + re * turnSin;
      re = next;
    } else {
      const float f = pitch_hz + (pitchEnd_hz - pitch_hz) * t / length_sec;
      phase += 2.0f * std::numbers::pi_v<float> * f / kRate;
      s = std::sin(phase);
    }
    const float envelope =
        std::min({1.0f, t / kAttack_sec, static_cast<float>(n - 1 - i) / (kEndRamp_sec * kRate)});
    out.push_back(envelope * static_cast<float>(release) * (square ? (s >= 0.0f ? 1.0f : -1.0f) : s));
    release *= decay;
  }
}

// Scales the samples so that, played at `volume`, they are kLoudness loud.
std::vector<float> Levelled(std::vector<float> samples, float volume) {
  double sum = 0.0;
  for (const float v : samples)
    sum += static_cast<double>(v) * v;
  if (samples.empty() || sum <= 0.0) return samples;
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  const auto gain = static_cast<float>(kLoudness / (rms * static_cast<double>(volume)));
  for (float& v : samples)
    v *= gain;
  return samples;
}

AudioClip Make(const char* name, std::vector<float> samples, float volume) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = kRate;
  clip.samples = Levelled(std::move(samples), volume);
  return clip;
}

}  // namespace

AudioClip WonRoundClip() {
  std::vector<float> s;
  AddNote(s, 784.0f, 784.0f, 0.09f, 1.0, false);
  AddNote(s, 1175.0f, 1175.0f, 0.22f, 1.0, false);
  return Make("acWonRound", std::move(s), GameManager::kWonRoundVolume);
}

AudioClip LostRoundClip() {
  std::vector<float> s;
  AddNote(s, 220.0f, 110.0f, 0.55f, 1.5, true);
  return Make("acLostRound", std::move(s), GameManager::kLostRoundVolume);
}

AudioClip ClockTicClip() {
  std::vector<float> s;
  AddNote(s, 2000.0f, 1800.0f, 0.025f, 0.7, false);
  return Make("acClock_TIC", std::move(s), GameManager::kClockVolume);
}

AudioClip ClockTocClip() {
  std::vector<float> s;
  AddNote(s, 1400.0f, 1200.0f, 0.025f, 0.7, false);
  return Make("acClock_TOC", std::move(s), GameManager::kClockVolume);
}

AudioClip CelebrateClip(int flourish) {
  std::vector<float> s;
  AddNote(s, 523.0f, 523.0f, 0.08f, 1.0, false);
  AddNote(s, 659.0f, 659.0f, 0.08f, 1.0, false);
  if (flourish >= 1) AddNote(s, 784.0f, 784.0f, 0.08f, 1.0, false);
  if (flourish >= 2) AddNote(s, 880.0f, 880.0f, 0.08f, 1.0, false);
  AddNote(s, 1047.0f, 1047.0f, 0.35f, 1.0, false);
  return Make("acCelebrate", std::move(s), CelebrateMilestone::kVolume);
}

}  // namespace vorlune
