#include "frontend/sdl/sdl_audio.h"

#include <string>

namespace vorlune {

namespace {

class SdlDriver : public AudioDriver {
 public:
  SDL_AudioDeviceID Open(const SDL_AudioSpec& want, SDL_AudioSpec& have) override {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    // Only the buffer size may differ from what is asked; SDL converts anything else for the device.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  }
  void Pause(SDL_AudioDeviceID device, bool paused) override { SDL_PauseAudioDevice(device, paused ? 1 : 0); }
  SDL_AudioStatus Status(SDL_AudioDeviceID device) const override { return SDL_GetAudioDeviceStatus(device); }
  void Close(SDL_AudioDeviceID device) override { SDL_CloseAudioDevice(device); }
  std::string Error() const override { return SDL_GetError(); }
  std::string Name() const override {
    const char* name = SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "?";
  }
};

}  // namespace

std::unique_ptr<AudioDriver> SdlAudioDriver() {
  return std::make_unique<SdlDriver>();
}

void SdlAudio::OpenDevice() {
  if (openAttempted_) return;
  openAttempted_ = true;
  Start(true);
}

bool SdlAudio::Start(bool sayWhy) {
  SDL_AudioSpec want{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kWantedFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = driver_->Open(want, have);
  if (device_ == 0) {
    if (sayWhy) console_->Error("no audio device (" + driver_->Error() + "): the game plays silently");
    return false;
  }
  bufferFrames_ = have.samples;
  sampleRate_ = have.freq;
  console_->Info("audio: " + driver_->Name() + ", " + std::to_string(sampleRate_) + " Hz, " +
                 std::to_string(bufferFrames_) + " frames a buffer");
  if (!paused_) driver_->Pause(device_, false);
  return true;
}

SdlAudio::~SdlAudio() {
  CloseDevice();
}

void SdlAudio::CloseDevice() {
  if (device_ == 0) return;
  // A resting callback holds the device's lock, which closing takes.
  mixer_.DisallowRest();
  driver_->Close(device_);
  device_ = 0;
  mixer_.Reset();
}

void SdlAudio::Lose(const std::string& why) {
  console_->Error("audio: the device " + why + "; the game plays silently until the next sound opens one");
  CloseDevice();
  lost_ = true;
}

void SdlAudio::Play(std::shared_ptr<const AudioClip> clip, float volume) {
  if (device_ == 0 && openAttempted_) {
    if (!lost_) return;  // no device at all
    const auto now = std::chrono::steady_clock::now();
    if (reopenFailed_ && now - reopenFailedAt_ < kReopenInterval) return;
    if (!Start(false)) {
      if (!reopenFailed_) {
        console_->Error("audio: no device to play on (" + driver_->Error() +
                        "): the game plays silently, and a later sound tries again");
      }
      reopenFailed_ = true;
      reopenFailedAt_ = now;
      return;
    }
    lost_ = false;
    reopenFailed_ = false;
  }
  if (!mixer_.Play(std::move(clip), volume) && !reportedFull_) {
    reportedFull_ = true;
    console_->Error("audio: too many sounds at once, some are left out");
  }
}

void SdlAudio::Collect() {
  mixer_.Collect();
  if (device_ != 0 && driver_->Status(device_) == SDL_AUDIO_STOPPED) Lose("stopped");
}

void SdlAudio::DeviceRemoved(SDL_AudioDeviceID device) {
  if (device_ != 0 && device == device_) Lose("was removed");
}

void SdlAudio::SetPaused(bool paused) {
  paused_ = paused;
  if (device_ == 0) return;
  if (paused) {
    // Fade out before the device stops, so that the sound does not end in a click; the callback does it in
    // its next buffer or two (a held mixer does not rest, so pausing never waits on a resting callback). A
    // device that stalls is paused all the same.
    mixer_.SetHeld(true);
    for (int waited_ms = 0; waited_ms < kFadeWait_ms && !mixer_.Silent() && Playing(); ++waited_ms)
      SDL_Delay(1);
    driver_->Pause(device_, true);
    if (driver_->Status(device_) != SDL_AUDIO_PAUSED) Lose("would not pause");
  } else {
    mixer_.SetHeld(false);  // the first buffer fades in
    driver_->Pause(device_, false);
    if (driver_->Status(device_) != SDL_AUDIO_PLAYING) Lose("would not resume");
  }
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->mixer_.RestWhileSilent();
  audio->mixer_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

}  // namespace vorlune
