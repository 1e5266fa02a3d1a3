// Key tones and the welcome jingle: every sounding renders the key's tone afresh and plays it on a voice of
// its own.
#include <string>

#include "game/game_manager.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "sound/tone_synth.h"

namespace vorlune {

namespace {
constexpr int kSampleRate = 44100;
constexpr int kVibration_ms = 30;
constexpr int kFullStrength = -1;
constexpr float kJingleNoteLight_sec = 0.05f;
}  // namespace

void GameManager::PlayKey(int keyIndex) {
  PlayAudio(keyIndex);
  if (PlayerPreferences::Instance->VibrationEnabled()) {
    GetScene().Services().haptics.Vibrate(kVibration_ms, kFullStrength, false);
  }
}

void GameManager::PlayAudio(int index) {
  const float length = keySoundLength;
  const float halfCycle = keyFrequency[static_cast<std::size_t>(index)];
  volumeCurve = VolumeCurve(length, PlayerPreferences::Instance->SoundDecay());
  frequencyCurve = HalfCycleCurve(halfCycle, length);

  AudioClip clip;
  clip.name = "key" + std::to_string(index);
  clip.sampleRate = kSampleRate;
  clip.toneKey = index;
  clip.toneWave = waveStyle;
  clip.samples = RenderTone(volumeCurve, frequencyCurve, waveStyle, kSampleRate);
  GetScene().Services().audio.Play(std::make_shared<const AudioClip>(std::move(clip)), 1.0f);
}

Sequence GameManager::PlayWelcomeSound(std::string keys, float noteSpacing, float shortPause,
                                       float longPause) {
  for (const char c : keys) {
    if (c == '_') {
      co_await WaitSeconds{longPause};
    } else if (c == '.') {
      co_await WaitSeconds{shortPause};
    } else {
      // A character that does not name one of the four keys plays key 0.
      const int k = c >= '0' && c <= '3' ? c - '0' : 0;
      buttonShade[static_cast<std::size_t>(k)]->SetActive(true);
      PlayKey(k);
      co_await WaitSeconds{kJingleNoteLight_sec};
      buttonShade[static_cast<std::size_t>(k)]->SetActive(false);
      co_await WaitSeconds{noteSpacing};
    }
  }
}

}  // namespace vorlune
