// The desktop console log: one line per message on standard error, with its level in front ("info: ", "error:
// ").
#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/services.h"

namespace vorlune {

class StderrLog : public ConsoleLog {
 public:
  explicit StderrLog(std::FILE* out = stderr) : out_(out) {}
  void Info(std::string_view line) override { Write("info: ", line); }
  void Error(std::string_view line) override { Write("error: ", line); }

 private:
  void Write(std::string_view level, std::string_view line);

  std::FILE* out_;
  std::mutex mutex_;  // lines from several threads stay whole
};

}  // namespace vorlune
