// The desktop audio output: an SDL audio device (float32 mono 44100 Hz, 256 frames or the smallest buffer the
// device grants) fed by the voice mixer. Without a device the game goes on silently; the console log says so
// once. Initialises SDL's audio subsystem when it is not yet.
//
// Silence costs nothing: a second after the last sound the device's thread rests inside its callback (the
// mixer's rest) and wakes with the next sound, whose first buffer it renders at once. A device that goes away
// (SDL reports it removed or stopped, or it will not pause or resume) is closed with one console line, and
// the next sound opens one again; until then, and when that fails, the game plays silently.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "frontend/sdl/mixer.h"
#include "platform/services.h"

namespace vorlune {

// What SdlAudio asks of SDL's audio for its output device; tests hand in one that refuses or loses devices.
class AudioDriver {
 public:
  virtual ~AudioDriver() = default;
  // Opens the default output device, paused, with the callback of `want`: its id, or 0 (and Error() says
  // why).
  virtual SDL_AudioDeviceID Open(const SDL_AudioSpec& want, SDL_AudioSpec& have) = 0;
  virtual void Pause(SDL_AudioDeviceID device, bool paused) = 0;
  virtual SDL_AudioStatus Status(SDL_AudioDeviceID device) const = 0;
  // Stops the device's callback for good (waiting for a running one to return) and frees the device.
  virtual void Close(SDL_AudioDeviceID device) = 0;
  virtual std::string Error() const = 0;
  virtual std::string Name() const = 0;  // of the driver, for the console
};

// SDL's own audio.
std::unique_ptr<AudioDriver> SdlAudioDriver();

class SdlAudio : public AudioDevice {
 public:
  static constexpr int kWantedFrames = 256;
  // After a device went away the next sound opens one again; when that fails, a sound tries again once this
  // has passed.
  static constexpr std::chrono::milliseconds kReopenInterval{1000};

  // The device opens with OpenDevice, which the app calls once its first frame is shown (opening a device
  // can take longer than everything else at start); what plays before that waits in the mixer and sounds as
  // soon as the device runs.
  explicit SdlAudio(ConsoleLog& console, std::unique_ptr<AudioDriver> driver = SdlAudioDriver())
      : console_(&console), driver_(std::move(driver)) {}
  void OpenDevice();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  // Hands the clip to the mixer; when the device went away, opens one again first.
  void Play(std::shared_ptr<const AudioClip> clip, float volume) override;

  // Game thread, once a frame: frees the clips whose voices have ended, and notices a device that stopped.
  void Collect();
  // SDL reported an audio device removed.
  void DeviceRemoved(SDL_AudioDeviceID device);
  // Stops and restarts the device's callback (the app goes to the background and comes back), fading the
  // sound out first (waiting at most kFadeWait_ms for it) and in again after.
  void SetPaused(bool paused);
  static constexpr int kFadeWait_ms = 30;

  bool Open() const { return device_ != 0; }
  bool OpenAttempted() const { return openAttempted_; }
  bool Playing() const { return device_ != 0 && driver_->Status(device_) == SDL_AUDIO_PLAYING; }
  // Any thread: the device's thread rests in silence.
  bool Resting() const { return mixer_.Resting(); }
  int BufferFrames() const { return bufferFrames_; }
  int SampleRate() const { return sampleRate_; }
  const Mixer& GetMixer() const { return mixer_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  // Opens a device and starts it; false (with a console line the first time, or every time with `sayWhy`)
  // when there is none.
  bool Start(bool sayWhy);
  // The device went away: closed, said once.
  void Lose(const std::string& why);
  void CloseDevice();

  ConsoleLog* console_;
  std::unique_ptr<AudioDriver> driver_;
  Mixer mixer_;
  SDL_AudioDeviceID device_ = 0;
  int bufferFrames_ = 0;
  int sampleRate_ = 0;
  bool paused_ = false;  // by SetPaused
  bool reportedFull_ = false;
  bool openAttempted_ = false;
  bool lost_ = false;          // a device went away: the next sound opens one again
  bool reopenFailed_ = false;  // and that failed (and was said) at reopenFailedAt_
  std::chrono::steady_clock::time_point reopenFailedAt_{};
};

}  // namespace vorlune
