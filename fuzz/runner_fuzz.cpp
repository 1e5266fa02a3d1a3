// Fuzzes the runner's script reader with whole scripts. Whatever the bytes, the runner finishes: 0 when the
// script ran, 2 on a bad line, 3 on an unmet `until`, and on 2 or 3 exactly one error line, "line N: ...",
// with N a line of the script. A script runs on a store in memory with its game time capped, so that one
// input stays cheap.
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/runner.h"

namespace vorlune::fuzz {

namespace {

// Longer scripts are skipped: the reader's faults show in short ones.
constexpr std::size_t kMaxScript = 4096;
// Ten seconds of game time at the default frame rate (a game start and its first rounds), however `wait`,
// `until` and `frame-rate` ask.
constexpr long long kFrameLimit = 600;

}  // namespace

int RunnerScript(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxScript) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ostream trace(nullptr);  // the trace is not looked at: writes to it go nowhere
  std::ostringstream errors;
  int exit = 0;
  {
    Runner runner(trace, errors, VORLUNE_SOURCE_DIR "/resources", {}, kFrameLimit);
    std::istringstream script(text);
    exit = runner.Run(script);
  }

  const std::string error = errors.str();
  VORLUNE_FUZZ_CHECK(exit == 0 || exit == 2 || exit == 3);
  if (exit == 0) {
    VORLUNE_FUZZ_CHECK(error.empty());
    return 0;
  }
  VORLUNE_FUZZ_CHECK(error.starts_with("line ") && error.ends_with("\n"));
  VORLUNE_FUZZ_CHECK(error.find('\n') == error.size() - 1);
  std::size_t number = 0, at = 5;
  for (; at < error.size() && error[at] >= '0' && error[at] <= '9'; ++at)
    number = number * 10 + static_cast<std::size_t>(error[at] - '0');
  VORLUNE_FUZZ_CHECK(at > 5 && error.compare(at, 2, ": ") == 0);
  std::size_t lines = 1;
  for (const char c : text)
    lines += c == '\n' ? 1 : 0;
  VORLUNE_FUZZ_CHECK(number >= 1 && number <= lines);
  return 0;
}

}  // namespace vorlune::fuzz

#ifdef VORLUNE_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vorlune::fuzz::RunnerScript(data, size);
}
#endif
