// The headless runner: reads a script of inputs and time steps and prints a trace of everything the game
// does.
//
// Script commands, one per line; a '#' at the start of a word starts a comment (inside one it is part of a
// name, as in "CelebrateBadge_10#1"):
//   seed N                       seeds the random generator (a 64-bit unsigned integer)
//   frame-rate HZ                frame rate of the time steps (default 60; 1 to 100000)
//   start                        builds the layout; creation, activation and scene start run at game time 0
//   wait S                       advances game time by S seconds (at most a day), frame by frame
//   until TEXT [S]               advances frame by frame until a trace line containing TEXT is printed, at
//                                most S seconds (default 60, at most a day); TEXT may be "quoted", else a
//                                trailing number is S
//   tap center, release center   the centre control, with true / false
//   press K                      game button K (0 to 3)
//   press expected, press wrong  the next key of the round as it was flashed (the shades shown by the
//                                playback since the game started or the last round was won; reversed in
//                                Reverse mode), or another key
//   press awaited                the key the round engine itself waits for, for turns whose keys were never
//                                flashed (a Challenge player repeating the other players' keys)
//   call OPERATION [ARG]         the operation that a control of the layout is bound to; the argument
//                                tells controls of one operation apart (`call ChangeColor 2`,
//                                `call ChageColor 1` for palette[1], `call SetVibration 0`)
//   colour-dialog edit RRGGBBAA, colour-dialog done, colour-dialog cancel
//                                the open colour picker dialog: a whole-colour edit, its done and its
//                                cancel control; a bad line when no dialog is open
//   slider NAME VALUE            moves a slider of the layout, with its notification (not while disabled)
//   toggle NAME on|off           switches a toggle of the layout, with its notification
//   device-language CODE|fail    the device language the platform reports (an ISO 639 code), or a failure
//   set FIELD VALUE              gameMode (0-5), playersQty (1-4), thisShiftMode (1-3) or thisSequenceStep
//                                (1-1000000) of the controller
//   show NAME, hide NAME         sets an element's own active flag
//   dump state                   prints the controller's state
//   dump element NAME            prints an element's own active flag and scale, or that it is absent
//   dump place NAME              prints where an element is drawn on the screen: its centre and size
//   dump store, dump log         prints every store entry, the diagnostics log
//   store-int KEY N, store-float KEY X, store-text KEY TEXT   presets a store entry (before start); a TEXT
//                                in double quotes is read escaped as the trace escapes it (\" \\ \n)
//   gps sign-in success|error|cancel|refuse, gps reports succeed|fail|refuse, gps screens open|refuse|own
//   ads load succeed, ads load fail TEXT, ads ready yes|no, ads close, ads fail-open TEXT
//   analytics dependencies STATUS, analytics log-event succeed|fail
//                                script the online services' answers (the ad commands close and fail-open act
//                                on the advertisement being shown, as input)
// A recorded session is made of frames and of the player's input as every front end hands it to the game:
//   frame DT                     runs one frame of DT seconds (a recording's exact time step)
//   pointer down|move|up ID X Y  pointer ID (a finger, the mouse) at X, Y in logical screen units
//   pointer cancel [ID]          pointer ID goes up nowhere (the system took it back); without ID, every
//                                pointer and key held is let go (the window lost the focus)
//   key down|up KEY              KEY: button0 to button3, centre, back, up, down, left, right, enter
//   background, foreground       the app goes to the background (game time stands still) and comes back
//   orientation portrait|landscape   the window's shape: the screens are arranged for it
// Words are separated by spaces, tabs, carriage returns, vertical tabs and form feeds. Every number is read
// whole (no trailing letters, no hexadecimal) and must lie in the range the game can use.
// Input (these, and tap, release, press, call, show, hide, colour-dialog) reaches the game in the input step
// of the next frame, as the desktop game's own input does; `set` and `dump` act at once. Exit status: 0 when
// the script ran, 2 on a bad line ("line N: ..." on standard error), 3 on an unmet `until`.
//
// Adding a command: one entry in the command table of runner.cpp (name, number of arguments, whether it
// needs the game started, usage) and its handler.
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
class SqliteStore;

class Runner {
 public:
  // An empty store path runs on a store in memory; a build without the store on disk always does. A script
  // that would step more than `frameLimit` frames stops with a bad line (zero: no limit), so that tools that
  // run untrusted scripts stay quick. The localisation sheets are read from `resourceDir`.
  Runner(std::ostream& out, std::ostream& err, std::string resourceDir, std::string storePath = {},
         long long frameLimit = 0);
  ~Runner();

  int Run(std::istream& script);
  // The game's scene once `start` has run (for tools that look at its screens), else null.
  const Scene* GetScene() const { return scene_.get(); }

 private:
  struct Failure {
    int exitCode;
    std::string message;
  };
  using Result = std::optional<Failure>;

  // One script line, comment removed: its words, and where each ends in the text.
  struct Line {
    std::string text;
    std::vector<std::string> words;
    std::vector<std::size_t> ends;

    std::size_t Arguments() const { return words.size() - 1; }
    // The text after word `index`, trimmed ("" when nothing follows).
    std::string After(std::size_t index) const;
  };

  // Which commands may run before `start`, after it, or at any time.
  enum class When { Any, BeforeStart, AfterStart };
  struct Command {
    const char* name;
    std::size_t minArguments, maxArguments;
    When when;
    Result (Runner::*run)(const Line&);
    const char* usage;
  };
  static const Command kCommands[];
  // A bad line: exit status 2 with what is wrong.
  static Result Bad(std::string what);

  Result Execute(const Line& line);
  Result Seed(const Line& line);
  Result FrameRate(const Line& line);
  Result Start(const Line& line);
  Result StoreValue(const Line& line);
  Result DeviceLanguage(const Line& line);
  Result Wait(const Line& line);
  Result Until(const Line& line);
  Result Frame(const Line& line);
  // The player's input events, as a recording holds them.
  Result PlayerEvent(const Line& line);
  Result Centre(const Line& line);
  Result Press(const Line& line);
  Result Call(const Line& line);
  Result Set(const Line& line);
  Result MoveSlider(const Line& line);
  Result SwitchToggle(const Line& line);
  Result ShowOrHide(const Line& line);
  Result Dump(const Line& line);
  // The online services' commands (`gps`, `ads`, `analytics`): each sub-command, the line's second word, has
  // an entry of its own, with the number of words that follow it (least, most) and its handler.
  struct ServiceCommand {
    const char* service;
    const char* name;
    std::size_t minArguments, maxArguments;
    Result (Runner::*run)(const Line&);
  };
  static const ServiceCommand kServiceCommands[];
  Result Backend(const Line& line);
  // A line that no sub-command of its service takes: what the service knows.
  static Result ServiceKnows(const Line& line);
  Result GpsSignIn(const Line& line);
  Result GpsReports(const Line& line);
  Result GpsScreens(const Line& line);
  Result AdsLoad(const Line& line);
  Result AdsReady(const Line& line);
  Result AdsClose(const Line& line);
  Result AdsFailOpen(const Line& line);
  Result AnalyticsDependencies(const Line& line);
  Result AnalyticsLogEvent(const Line& line);
  Result ColourDialog(const Line& line);

  // Steps one frame (of the frame rate's length unless told); fails once the frame limit is spent.
  Result Step(std::optional<double> dt_sec = std::nullopt);
  GameManager& Game() const;
  Element& Named(const std::string& name) const;
  void DumpState();
  // Follows what the player sees of a round: the flashed keys and the keys answered since.
  void Watch(const std::string& line);
  // The key that the player, from what was flashed, should press next, or why there is none.
  std::optional<int> ExpectedFromFlashes(std::string& whyNot) const;

  std::ostream& out_;
  std::ostream& err_;
  std::string storePath_;
  std::string resourceDir_;
  HeadlessPlatform platform_;
  ScriptedBackends backends_{platform_.trace};
#ifdef VORLUNE_HAS_SQLITE_STORE
  std::unique_ptr<SqliteStore> fileStore_;
#endif
  std::unique_ptr<TraceObserver> observer_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<PlayerInput> input_;  // pointers, keys, background and the screen's shape
  std::uint64_t seed_ = 1;
  double frameRate_ = 60.0;
  long long frameLimit_ = 0;
  long long framesRun_ = 0;
  std::vector<int> flashed_;  // the keys flashed by the current round's playback, in order
  std::size_t answered_ = 0;  // the keys pressed since the last flash
  bool newRound_ = false;     // a round began: its first flash starts a new playback
};

}  // namespace vorlune
