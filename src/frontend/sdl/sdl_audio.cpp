#include "frontend/sdl/sdl_audio.h"

#include <string>

namespace vorlune {

void SdlAudio::OpenDevice() {
  if (openAttempted_) return;
  openAttempted_ = true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    console_->Error(std::string("no audio device (") + SDL_GetError() + "): the game plays silently");
    return;
  }
  SDL_AudioSpec want{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kWantedFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the buffer size may differ from what is asked; SDL converts anything else for the device.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    console_->Error(std::string("no audio device (") + SDL_GetError() + "): the game plays silently");
    return;
  }
  bufferFrames_ = have.samples;
  sampleRate_ = have.freq;
  console_->Info("audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
                 ", " + std::to_string(sampleRate_) + " Hz, " + std::to_string(bufferFrames_) +
                 " frames a buffer");
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Play(std::shared_ptr<const AudioClip> clip, float volume) {
  if (openAttempted_ && device_ == 0) return;
  if (!mixer_.Play(std::move(clip), volume) && !reportedFull_) {
    reportedFull_ = true;
    console_->Error("audio: too many sounds at once, some are left out");
  }
}

void SdlAudio::SetPaused(bool paused) {
  if (device_ == 0) return;
  if (paused) {
    // Fade out before the device stops, so that the sound does not end in a click; the callback does it in
    // its next buffer or two. A device that stalls is paused all the same.
    mixer_.SetHeld(true);
    for (int waited_ms = 0; waited_ms < kFadeWait_ms && !mixer_.Silent() && Playing(); ++waited_ms)
      SDL_Delay(1);
    SDL_PauseAudioDevice(device_, 1);
  } else {
    mixer_.SetHeld(false);  // the first buffer fades in
    SDL_PauseAudioDevice(device_, 0);
  }
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->mixer_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

}  // namespace vorlune
