// vorlune [--store FILE] [--record FILE]: the desktop game. --help and --version print to standard output and
// exit 0; a wrong command line (an unknown or repeated option, an option without its FILE) prints the usage
// to standard error and exits 2. Called vorlune-sim (the installed link to it), it is the headless runner.
#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/sdl/app.h"
#include "frontend/sdl/resources.h"
#include "sim/runner_main.h"

#ifndef VORLUNE_VERSION
#error "VORLUNE_VERSION must name the project version"
#endif

namespace {

constexpr const char* kUsage = "usage: vorlune [--store FILE] [--record FILE]\n";

constexpr const char* kHelp =
    "Vorlune, a sequence-memory game: watch the buttons light up and sound, then repeat them.\n"
    "\n"
    "Options:\n"
    "  --store FILE   keep the records and settings in FILE (an SQLite file, made when missing) instead of\n"
    "                 preferences.sqlite in the data folder ($XDG_DATA_HOME/vorlune/, by default\n"
    "                 ~/.local/share/vorlune/)\n"
    "  --record FILE  write the session to FILE as a script that vorlune-sim plays again\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 when the game ends normally, 1 when it cannot start, 2 for a wrong command line.\n";

// The value of an option that takes one: "--opt VALUE" or "--opt=VALUE". Nothing when `arg` is not the
// option; `error` is set when the option has no value. A FILE is never an option: in "--store --record" the
// --store has no FILE (and no file named "--record" is made).
std::optional<std::string> OptionValue(std::string_view option, int argc, char* argv[], int& i,
                                       std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == option) {
    if (i + 1 >= argc || argv[i + 1][0] == '-' || argv[i + 1][0] == '\0') {
      error = std::string(option) + " needs a FILE";
      return std::string();
    }
    return std::string(argv[++i]);
  }
  if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
    std::string value(arg.substr(option.size() + 1));
    if (value.empty()) error = std::string(option) + " needs a FILE";
    return value;
  }
  return std::nullopt;
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "vorlune: %s\n%sTry 'vorlune --help' for more.\n", what.c_str(), kUsage);
  return 2;
}

// The installed vorlune-sim is a link to this program: the game holds everything the runner plays, so the
// runner costs the package 53 KB compressed this way, where a program of its own would cost 390 KB. It reads
// the resources the game reads.
bool CalledAsRunner(const char* argv0) {
  const std::string_view name = argv0;
  const std::size_t slash = name.rfind('/');
  return name.substr(slash == std::string_view::npos ? 0 : slash + 1) == "vorlune-sim";
}

int RunAsRunner(int argc, char* argv[]) {
  return vorlune::RunnerMain(argc, argv, vorlune::FindResourceDir());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 0 && CalledAsRunner(argv[0])) return RunAsRunner(argc, argv);
  vorlune::DesktopApp::Options options;
  bool storeGiven = false, recordGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string error;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("vorlune %s\n", VORLUNE_VERSION);
      return 0;
    }
    if (auto store = OptionValue("--store", argc, argv, i, error)) {
      if (!error.empty()) return UsageError(error);
      if (storeGiven) return UsageError("--store is given twice");
      storeGiven = true;
      options.storePath = *store;
    } else if (auto record = OptionValue("--record", argc, argv, i, error)) {
      if (!error.empty()) return UsageError(error);
      if (recordGiven) return UsageError("--record is given twice");
      recordGiven = true;
      options.recordPath = *record;
    } else if (arg.starts_with('-')) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    } else {
      return UsageError("unexpected argument '" + std::string(arg) + "'");
    }
  }
  vorlune::DesktopApp app(options);
  return app.Run();
}
