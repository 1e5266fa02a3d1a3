// The desktop audio output: an SDL audio device (float32 mono 44100 Hz, 256 frames or the smallest buffer the
// device grants) fed by the voice mixer. Without a device the game goes on silently; the console log says so
// once. Initialises SDL's audio subsystem when it is not yet.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontend/sdl/mixer.h"
#include "platform/services.h"

namespace vorlune {

class SdlAudio : public AudioDevice {
 public:
  static constexpr int kWantedFrames = 256;

  // The device opens with OpenDevice, which the app calls once its first frame is shown (opening a device
  // can take longer than everything else at start); what plays before that waits in the mixer and sounds as
  // soon as the device runs.
  explicit SdlAudio(ConsoleLog& console) : console_(&console) {}
  void OpenDevice();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  void Play(std::shared_ptr<const AudioClip> clip, float volume) override;

  // Game thread, once a frame: frees the clips whose voices have ended.
  void Collect() { mixer_.Collect(); }
  // Stops and restarts the device's callback (the app goes to the background and comes back), fading the
  // sound out first (waiting at most kFadeWait_ms for it) and in again after.
  void SetPaused(bool paused);
  static constexpr int kFadeWait_ms = 30;

  bool Open() const { return device_ != 0; }
  bool OpenAttempted() const { return openAttempted_; }
  bool Playing() const { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING; }
  int BufferFrames() const { return bufferFrames_; }
  int SampleRate() const { return sampleRate_; }
  const Mixer& GetMixer() const { return mixer_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  ConsoleLog* console_;
  Mixer mixer_;
  SDL_AudioDeviceID device_ = 0;
  int bufferFrames_ = 0;
  int sampleRate_ = 0;
  bool reportedFull_ = false;
  bool openAttempted_ = false;
};

}  // namespace vorlune
