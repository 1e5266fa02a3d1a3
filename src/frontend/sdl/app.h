// The desktop game: SDL set-up, the platform services, the screen layout, and the main loop.
//
// The loop runs a frame at the display's refresh rate and, between frames, waits for events: each pointer,
// key, background and window-shape event is turned into the game's own input event (points in logical
// screen units) and posted to it; the game takes it in the input step of the next frame, as it takes the
// runner's. A press or release does not wait for the frame that is due: a frame runs as soon as the events
// that are there have been posted, so that its tone reaches the mixer at once. A frame whose picture would
// not change is not drawn again; with the software renderer, only the part of it that changed is. Outside a
// game, once nothing but the decorations (the title's colour walk) has changed for half a second (and the
// last step ran a tick and woke no timed sequence, whose doings show only from the next tick), the loop
// rests: it sleeps on the events, with the next due time as the timeout: the next showing of a decoration on
// screen (eight times a second, four when software OpenGL draws the window) or the next timed sequence, and
// with no timeout when neither is there. While the window is minimised (or the app is in the background)
// game time stands still, audio is paused and the store is checkpointed to disk; on return everything goes
// on. With a recording file, the session is written as a runner script.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "frontend/sdl/console_log.h"
#include "frontend/sdl/loop_clock.h"
#include "frontend/sdl/renderer.h"
#include "frontend/sdl/resources.h"
#include "frontend/sdl/sdl_app_info.h"
#include "frontend/sdl/sdl_audio.h"
#include "frontend/sdl/sdl_haptics.h"
#include "platform/letterbox.h"
#include "platform/scene.h"
#include "platform/store/sqlite_store.h"
#include "screens/navigation.h"
#include "screens/orientation.h"
#include "screens/player_input.h"
#include "screens/session_recorder.h"
#include "services/desktop_backends.h"

namespace vorlune {

class DesktopApp {
 public:
  struct Options {
    std::string recordPath;  // the session is recorded here as a runner script; empty: not recorded
    std::string storePath;   // the store's file; empty: preferences.sqlite in the user's data folder
    LoopClock clock;         // what the loop and its renderer go by; empty: the machine's (MachineClock)
  };

  // Sets everything up and loads the game screen. Check Ready() before running.
  explicit DesktopApp(const Options& options = {});
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;
  ~DesktopApp();

  bool Ready() const { return scene_ != nullptr; }
  // Runs until the window is closed or the game quits; the process exit code.
  int Run();
  // One turn of the loop: handles the events that are there (waiting for one until the next frame is due,
  // and resting with nothing due, as long as it takes; at most longestWait_ms when that is not negative),
  // then draws the frame if it is due. False once the game should end.
  bool Pump(int longestWait_ms = -1);

  Scene& GetScene() { return *scene_; }
  SdlAudio& Audio() { return *audio_; }
  SDL_Window* Window() const { return window_; }
  bool InBackground() const { return background_; }
  // The logical screen of the window's shape, that the scene is arranged for.
  Vec2 LogicalScreen() const { return input_->Arrangement().ScreenSize(); }
  // Frames of game time run, and frames drawn and presented (only those that look different, or after an
  // expose).
  std::uint64_t FramesRun() const { return framesRun_; }
  std::uint64_t FramesShown() const { return framesShown_; }

 private:
  // SDL's hints, SDL_Init (StartVideo) and SDL_Quit. `resources`: the game's resource folder, or empty.
  struct SdlSession {
    explicit SdlSession(const std::string& resources);
    ~SdlSession();
    bool StartVideo();
    bool video = false;
  };

  // The parts the constructor sets up, in its order. False: the game cannot start (the reason logged).
  bool StartDisplay();
  // Opens the store at storePath (empty: in the user's data folder; none there: in memory) on a thread of its
  // own, and builds the screens there after it with sceneSeed's game when one is given.
  std::future<std::unique_ptr<Scene>> OpenStore(std::string storePath,
                                                std::optional<std::uint64_t> sceneSeed);
  std::unique_ptr<Scene> BuildScene(std::uint64_t seed);
  // The first window, 9:16 and as tall as most of the screen allows, and its renderer.
  bool OpenWindow();
  // Hands input to the built screens and starts the loop's clock.
  void StartGame(std::unique_ptr<Scene> scene);

  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void DrawFrame();
  // Runs one frame of the game (delivering the input posted since the last), with the time since the last
  // (at most Scene::kLongestStep_sec, or kRestLongestStep_sec for the frame a rest was waiting for).
  void StepFrame();
  // When the next frame is due after a frame that rests: kNever for none.
  double NextRestingFrame(double now) const;
  void EnterBackground();
  void LeaveBackground();
  // Asks for the arrangement of the window's shape (portrait or landscape) when it changed.
  void UpdateOrientation();
  Letterbox CurrentLetterbox() const;
  // A mouse position (window coordinates) or a finger position (0..1 of the window) on the logical screen.
  Vec2 FromWindow(float x, float y) const;
  Vec2 FromFinger(float x, float y) const;

  StderrLog console_;
  const std::string resources_ = FindResourceDir();  // found before SDL starts: its hints name a file there
  SdlSession sdl_{resources_};
  SdlAppInfo app_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<SdlHaptics> haptics_;
  std::unique_ptr<KeyValueStore> store_;
  SqliteStore* sqlite_ = nullptr;  // the store, when it is a file
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  DesktopBackends backends_;  // the online services as the desktop has them: none
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<PlayerInput> input_;
  std::unique_ptr<SessionRecorder> recorder_;
  Orientation shape_ = Orientation::Portrait;  // of the window, as last posted to the game

  LoopClock clock_;
  bool running_ = true;
  bool background_ = false;
  double framePeriod_sec_ = 1.0 / 60.0;
  double lastStep_sec_ = 0;   // the clock at the last scene step
  double nextFrame_sec_ = 0;  // the clock when the next frame is due
  std::uint64_t framesRun_ = 0;
  std::uint64_t framesShown_ = 0;
  bool redraw_ = true;              // the window's content was lost (exposed, resized)
  bool partialPresent_ = false;     // the output keeps its last frame: only what changed is drawn again
  bool pressWaiting_ = false;       // a press or release was posted: its frame runs at once
  int calmFrames_ = 0;              // frames in a row that changed nothing on screen but decorations
  bool ticked_ = false;             // the last step ran a fixed tick
  bool sequenceWoke_ = false;       // a timed sequence was resumed in the last step
  bool decorationsMoving_ = false;  // the last frame saw a decoration on screen move
  double restDecorationPeriod_sec_ = 0.0;  // a resting screen shows its decorations again after it
  bool resting_ = false;    // the loop sleeps until an event or nextFrame_sec_ (kNever: no timeout)
  bool restStep_ = false;   // the frame due now is the one a rest waited for
  bool restedYet_ = false;  // the first rest has been reported
};

}  // namespace vorlune
