/*
 * Prints both views by explicit length, as neither need end in a null, and flushes before
 * unlocking.
 */
#include "frontend/sdl/console_log.h"

namespace vorlune {

void StderrLog::Write(std::string_view level, std::string_view line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(out_, "%.*s%.*s\n", static_cast<int>(level.size()), level.data(),
               static_cast<int>(line.size()), line.data());
  std::fflush(out_);
}

}  // namespace vorlune
