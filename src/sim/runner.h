// The headless runner: reads a script of inputs and time steps and prints a trace of everything the game
// does.
//
// Script commands, one per line; a '#' at the start of a word starts a comment (inside one it is part of a
// name, as in "CelebrateBadge_10#1"):
//   seed N                       seeds the random generator (a whole number of 64 bits)
//   frame-rate HZ                frame rate of the time steps (default 60)
//   start                        builds the layout; creation, activation and scene start run at game time 0
//   wait S                       advances game time by S seconds, frame by frame
//   until TEXT [S]               advances frame by frame until a trace line containing TEXT is printed, at
//   most S
//                                seconds (default 60); TEXT may be "quoted", else a trailing number is S
//   tap center, release center   the centre control, with true / false
//   press K                      game button K (0 to 3)
//   press expected, press wrong  the key the running round engine waits for, or another one
//   call OPERATION [ARG]         the operation that a control of the layout is bound to; the argument
//                                tells controls of one operation apart (`call ChangeColor 2`,
//                                `call ChageColor 1` for palette[1], `call SetVibration 0`)
//   colour-dialog edit RRGGBBAA, colour-dialog done, colour-dialog cancel
//                                the open colour picker dialog: a whole-colour edit, its done and its
//                                cancel control; a bad line when no dialog is open
//   slider NAME VALUE            moves a slider of the layout, with its notification (not while disabled)
//   toggle NAME on|off           switches a toggle of the layout, with its notification
//   device-language CODE|fail    the device language the platform reports (an ISO 639 code), or a failure
//   set FIELD VALUE              gameMode, playersQty, thisShiftMode or thisSequenceStep of the controller
//   show NAME, hide NAME         sets an element's own active flag
//   dump state                   prints the controller's state
//   dump element NAME            prints an element's own active flag and scale, or that it is absent
//   dump store, dump log         prints every store entry, the diagnostics log
//   store-int KEY N, store-float KEY X, store-text KEY TEXT   presets a store entry (before start); a TEXT
//                                in double quotes is read escaped as the trace escapes it (\" \\ \n)
//   gps sign-in success|error|cancel|refuse, gps reports succeed|fail|refuse, gps screens open|refuse
//   ads load succeed, ads load fail TEXT, ads ready yes|no, ads close, ads fail-open TEXT
//   analytics dependencies STATUS, analytics log-event succeed|fail
//                                script the online services' answers (the ad commands close and fail-open act
//                                on the advertisement being shown, as input)
// A recorded session is made of frames and of the player's input as every front end hands it to the game:
//   frame DT                     runs one frame of DT seconds (a recording's exact time step)
//   pointer down|move|up ID X Y  pointer ID (a finger, the mouse) at X, Y in logical screen units
//   pointer cancel               every pointer and key held is let go (the window lost the focus)
//   key down|up KEY              KEY: button0 to button3, centre, back, up, down, left, right, enter
//   background, foreground       the app goes to the background (game time stands still) and comes back
//   orientation portrait|landscape   the window's shape: the screens are arranged for it
// Input (these, and tap, release, press, call, show, hide, colour-dialog) reaches the game in the input step
// of the next frame; `set` and `dump` act at once. Exit status: 0 when the script ran, 2 on a bad
// line ("line N: ..." on standard error), 3 on an unmet `until`.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/player_input.h"
#include "services/scripted_backends.h"

namespace vorlune {

class GameManager;

class Runner {
 public:
  // An empty store path runs on a store in memory.
  Runner(std::ostream& out, std::ostream& err, std::string storePath = {});
  ~Runner();

  int Run(std::istream& script);
  // The game's scene once `start` has run (for tools that look at its screens), else null.
  const Scene* GetScene() const { return scene_.get(); }

 private:
  struct Failure {
    int exitCode;
    std::string message;
  };

  std::optional<Failure> Execute(const std::vector<std::string>& words, const std::string& rest);
  std::optional<Failure> Until(const std::string& rest);
  // `frame` and the player's input events.
  std::optional<Failure> PlayerEvent(const std::vector<std::string>& words);
  std::optional<Failure> Backend(const std::vector<std::string>& words);
  std::optional<Failure> ColourDialog(const std::vector<std::string>& words);
  void Step();
  GameManager& Game() const;
  Element& Named(const std::string& name) const;
  void DumpState();

  std::ostream& out_;
  std::ostream& err_;
  std::string storePath_;
  HeadlessPlatform platform_;
  ScriptedBackends backends_{platform_.trace};
  std::unique_ptr<KeyValueStore> fileStore_;
  std::unique_ptr<TraceObserver> observer_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<PlayerInput> input_;  // pointers, keys, background and the screen's shape
  std::uint64_t seed_ = 1;
  double frameRate_ = 60.0;
};

}  // namespace vorlune
