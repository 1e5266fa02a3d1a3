// Key tones and the welcome jingle. A key's tone is rendered when its half-cycle, the tone length, the wave
// style or the decay switch has changed since its last sounding (or on its first), kept, and played again on
// a voice of its own each time, so a press costs the same whatever the wave.
#include <bit>
#include <cstdint>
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
  // A half-cycle shorter than the synthesiser's shortest (a stored zero, a negative one, minus infinity)
  // sounds at the shortest; taken here, before the curve, so that no infinity reaches it.
  const float stored = keyFrequency[static_cast<std::size_t>(index)];
  const float halfCycle = stored < kMinHalfCycle_sec ? kMinHalfCycle_sec : stored;
  const bool decay = PlayerPreferences::Instance->SoundDecay();
  volumeCurve = VolumeCurve(length, decay);
  frequencyCurve = HalfCycleCurve(halfCycle, length);

  KeptClip& kept = keptClips_[static_cast<std::size_t>(index)];
  const auto halfCycleBits = std::bit_cast<std::uint32_t>(halfCycle);
  const auto lengthBits = std::bit_cast<std::uint32_t>(length);
  if (kept.clip == nullptr || kept.halfCycleBits != halfCycleBits || kept.lengthBits != lengthBits ||
      kept.wave != waveStyle || kept.decay != decay) {
    AudioClip clip;
    clip.name = "key" + std::to_string(index);
    clip.sampleRate = kSampleRate;
    clip.toneKey = index;
    clip.toneWave = waveStyle;
    clip.samples = RenderTone(volumeCurve, frequencyCurve, waveStyle, kSampleRate);
    kept = KeptClip{.halfCycleBits = halfCycleBits,
                    .lengthBits = lengthBits,
                    .wave = waveStyle,
                    .decay = decay,
                    .clip = std::make_shared<const AudioClip>(std::move(clip))};
  }
  GetScene().Services().audio.Play(kept.clip, 1.0f);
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
