#include "screens/clips.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlune {

namespace {

constexpr int kRate = 44100;

// Appends a tone of the given pitch (gliding to pitchEnd) with a short attack and an exponential release.
// The clips are made while the layout is built, at every start: a steady pitch turns a phasor by a fixed
// angle each sample, and the release falls by a fixed factor, so a note costs no sine or exponential a
// sample.
void AddNote(std::vector<float>& out, float pitch_hz, float pitchEnd_hz, float length_sec, float level,
             bool square) {
  const int n = static_cast<int>(length_sec * kRate);
  out.reserve(out.size() + static_cast<std::size_t>(std::max(n, 0)));
  const double decay = std::exp(-5.0 / (static_cast<double>(length_sec) * kRate));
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
    const float attack = std::min(1.0f, t / 0.004f);
    out.push_back(level * attack * static_cast<float>(release) * (square ? (s >= 0.0f ? 0.6f : -0.6f) : s));
    release *= decay;
  }
}

AudioClip Make(const char* name, std::vector<float> samples) {
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = kRate;
  clip.samples = std::move(samples);
  return clip;
}

}  // namespace

AudioClip WonRoundClip() {
  std::vector<float> s;
  AddNote(s, 784.0f, 784.0f, 0.09f, 0.8f, false);
  AddNote(s, 1175.0f, 1175.0f, 0.22f, 0.8f, false);
  return Make("acWonRound", std::move(s));
}

AudioClip LostRoundClip() {
  std::vector<float> s;
  AddNote(s, 220.0f, 110.0f, 0.55f, 0.9f, true);
  return Make("acLostRound", std::move(s));
}

AudioClip ClockTicClip() {
  std::vector<float> s;
  AddNote(s, 2000.0f, 1800.0f, 0.025f, 0.9f, false);
  return Make("acClock_TIC", std::move(s));
}

AudioClip ClockTocClip() {
  std::vector<float> s;
  AddNote(s, 1400.0f, 1200.0f, 0.025f, 0.9f, false);
  return Make("acClock_TOC", std::move(s));
}

AudioClip CelebrateClip(int flourish) {
  std::vector<float> s;
  AddNote(s, 523.0f, 523.0f, 0.08f, 0.7f, false);
  AddNote(s, 659.0f, 659.0f, 0.08f, 0.7f, false);
  if (flourish >= 1) AddNote(s, 784.0f, 784.0f, 0.08f, 0.7f, false);
  if (flourish >= 2) AddNote(s, 880.0f, 880.0f, 0.08f, 0.7f, false);
  AddNote(s, 1047.0f, 1047.0f, 0.35f, 0.8f, false);
  return Make("acCelebrate", std::move(s));
}

}  // namespace vorlune
