// vorlune-sim [--store FILE] [SCRIPT]: the game, headless. Reads the script (or standard input) and prints
// the trace on standard output.
#include <cstring>
#include <fstream>
#include <iostream>

#include "sim/runner.h"

// Settles the arguments and opens the script before building the Runner, whose result becomes the
// exit status: 0 at the script's end, 2 for a bad command, 3 when an `until` runs out.
int main(int argc, char** argv) {
  std::string storePath;
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    // A final --store without a file name fails this test and, because of its '-', the next, so it
    // gets the usage message.
    if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) {
      storePath = argv[++i];
    } else if (scriptPath == nullptr && argv[i][0] != '-') {
      scriptPath = argv[i];
    } else {
      std::cerr << "usage: vorlune-sim [--store FILE] [SCRIPT]\n";
      return 2;
    }
  }
#ifndef VORLUNE_HAS_SQLITE_STORE
  if (!storePath.empty()) {
    std::cerr << "vorlune-sim: --store needs the store on disk, which this build does not have\n";
    return 2;
  }
#endif
  std::ifstream file;
  if (scriptPath != nullptr) {
    file.open(scriptPath);
    if (!file) {
      std::cerr << "vorlune-sim: cannot read " << scriptPath << '\n';
      return 2;
    }
  }
  // Must come before any standard stream is used; the messages above all return first.
  std::ios::sync_with_stdio(false);
  vorlune::Runner runner(std::cout, std::cerr, storePath);
  return runner.Run(scriptPath != nullptr ? static_cast<std::istream&>(file) : std::cin);
}
