/*
 * Appends script lines to one open file, with file_ doubling as the on/off state: it is null after
 * a failed open or write, and from then on nothing more is written. Input only queues its lines;
 * Frame writes them ahead of its own line and flushes. Begin has to run before the first Frame, so
 * that the setup lines and "start" come first.
 */
#include "screens/session_recorder.h"

#include <cerrno>
#include <cstring>

#include "platform/headless.h"

namespace vorlune {

SessionRecorder::SessionRecorder(const std::string& path, ConsoleLog& console)
    : path_(path), console_(&console), file_(std::fopen(path.c_str(), "w")) {
  if (file_ == nullptr) {
    console_->Error("cannot record to " + path_ + " (" + std::strerror(errno) +
                    "): the game is not recorded");
    return;
  }
  console_->Info("recording to " + path_);
}

SessionRecorder::~SessionRecorder() {
  if (file_ != nullptr) std::fclose(file_);
}

void SessionRecorder::Begin(std::uint64_t seed, const KeyValueStore& store,
                            const std::optional<std::string>& deviceLanguage,
                            const std::vector<std::string>& serviceLines) {
  Write("# a session of the game, for vorlune-sim");
  Write("seed " + std::to_string(seed));
  for (const auto& entry : store.Entries()) {
    switch (entry.kind) {
      case KeyValueStore::Kind::Int:
        Write("store-int " + entry.key + " " + entry.value);
        break;
      case KeyValueStore::Kind::Float:
        Write("store-float " + entry.key + " " + entry.value);
        break;
      case KeyValueStore::Kind::Text:
        // Quoted, so that spaces at its ends and line breaks survive.
        Write("store-text " + entry.key + " " + Trace::Quote(entry.value));
        break;
    }
  }
  Write("device-language " + deviceLanguage.value_or("fail"));
  for (const std::string& line : serviceLines)
    Write(line);
  Write("start");
  Flush();
}

void SessionRecorder::Input(const InputEvent& event) {
  if (file_ != nullptr) input_.push_back(ToScriptLine(event));
}

void SessionRecorder::Frame(double dt_sec) {
  if (file_ == nullptr) return;
  for (const std::string& line : input_)
    Write(line);
  input_.clear();
  // Seventeen digits read back as the same double.
  char step[40];
  // The longest %.17g result is 24 characters, so with "frame " and the terminator 31 of the 40
  // bytes are used. A step of 0.1 is written as "frame 0.10000000000000001".
  std::snprintf(step, sizeof step, "frame %.17g", dt_sec);
  Write(step);
  Flush();
}

void SessionRecorder::Write(std::string_view line) {
  if (file_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF)
    Fail();
}

void SessionRecorder::Flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) Fail();
}

void SessionRecorder::Fail() {
  // The message is built before fclose, which may itself change errno. Nulling file_ afterwards
  // keeps the destructor from closing it a second time.
  console_->Error("cannot write " + path_ + " (" + std::strerror(errno) + "): the recording stops here");
  std::fclose(file_);
  file_ = nullptr;
  input_.clear();
}

}  // namespace vorlune
