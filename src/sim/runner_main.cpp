/*
 * Turns the command line into one headless run. Arguments are checked first, then the script is
 * opened, and only when both succeed is the Runner built, its result becoming the exit status.
 * Each refusal returns before that point and writes to standard error, so standard output carries
 * no error text.
 */
#include "sim/runner_main.h"

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "sim/runner.h"

namespace vorlune {

namespace {

int Usage(const std::string& what) {
  std::cerr << "vorlune-sim: " << what << "\nusage: vorlune-sim [--store FILE] [SCRIPT]\n";
  return 2;
}

}  // namespace

int RunnerMain(int argc, char** argv, const std::string& resourceDir) {
  if (resourceDir.empty()) {
    std::cerr << "vorlune-sim: the game's resources were not found beside the program\n";
    return 1;
  }
  std::string storePath;
  bool storeGiven = false;
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--store") {
      if (storeGiven) return Usage("--store is given twice");
      // A FILE is never an option: "--store --x" is a --store without its FILE.
      if (i + 1 >= argc || argv[i + 1][0] == '-' || argv[i + 1][0] == '\0')
        return Usage("--store needs a FILE");
      storeGiven = true;
      // Steps past FILE, so the loop does not take it for the SCRIPT.
      storePath = argv[++i];
    } else if (arg.starts_with('-')) {
      // A lone "-" also ends here; standard input is chosen by leaving SCRIPT out.
      return Usage("unknown option '" + std::string(arg) + "'");
    } else if (scriptPath != nullptr) {
      return Usage("only one SCRIPT, not also '" + std::string(arg) + "'");
    } else {
      scriptPath = argv[i];
    }
  }
#ifndef VORLUNE_HAS_SQLITE_STORE
  if (storeGiven) {
    std::cerr << "vorlune-sim: --store needs the store on disk, which this build does not have\n";
    return 2;
  }
#endif
  std::ifstream file;
  if (scriptPath != nullptr) {
    file.open(scriptPath);
    // A folder opens as a file on some systems, and only its first read fails.
    if (file) file.peek();
    // An empty script passes: peeking at its end sets only eofbit, which neither test counts.
    if (!file || file.bad()) {
      std::cerr << "vorlune-sim: cannot read " << scriptPath << '\n';
      return 2;
    }
  }
  // Must come before the first input or output on the standard streams; the earlier writes to
  // std::cerr all return.
  std::ios::sync_with_stdio(false);
  Runner runner(std::cout, std::cerr, resourceDir, storePath);
  return runner.Run(scriptPath != nullptr ? static_cast<std::istream&>(file) : std::cin);
}

}  // namespace vorlune
