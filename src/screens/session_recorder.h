// Writes a session of the game as a script for the headless runner, so that `vorlune-sim FILE` plays it
// again to the same trace and the same store: the seed, the store's contents and the device language at the
// start, the lines that make the runner's online services answer as the front end's do, then every input as
// it reached the game (in the frame it was delivered) and every frame's time step, exactly.
//
// The file is flushed after every frame, so a crash loses at most the frame it happened in. A file that
// cannot be written costs one console line; the game goes on unrecorded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "screens/player_input.h"

namespace vorlune {

class SessionRecorder {
 public:
  // Creates (or empties) the file.
  SessionRecorder(const std::string& path, ConsoleLog& console);
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;
  ~SessionRecorder();

  bool Recording() const { return file_ != nullptr; }

  // What the runner needs before `start`: the seed, every store entry, the device language (nullopt: it could
  // not be read) and the commands that script the online services as the front end has them. Then `start`.
  void Begin(std::uint64_t seed, const KeyValueStore& store, const std::optional<std::string>& deviceLanguage,
             const std::vector<std::string>& serviceLines);
  // An input as it is delivered, in the frame now running.
  void Input(const InputEvent& event);
  // The frame that has just run, with its time step: the input delivered in it goes first.
  void Frame(double dt_sec);

 private:
  void Write(std::string_view line);
  void Flush();
  void Fail();

  std::string path_;
  ConsoleLog* console_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> input_;  // delivered in the frame now running
};

}  // namespace vorlune
