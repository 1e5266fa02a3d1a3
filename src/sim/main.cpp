// The build's vorlune-sim: the runner's command line (runner_main.h) on the resources that lie where an
// installed program finds them, VORLUNE_RESOURCES_FROM_BINARY from the folder of the program itself. A native
// program is found through /proc/self/exe; a WebAssembly one has no such file, and its host names the
// module's path in argv[0] (scripts/wasi-run.mjs).
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "sim/runner_main.h"

#ifndef VORLUNE_RESOURCES_FROM_BINARY
#error "VORLUNE_RESOURCES_FROM_BINARY must give the resource folder relative to the program"
#endif

namespace {

// The resource folder with a trailing slash, or an empty text when it holds no localisation sheets. (No
// std::filesystem: the WebAssembly build's C++ library has none.)
std::string ResourcesBeside(const char* argv0) {
  std::array<char, 4096> link{};
  const ssize_t n = ::readlink("/proc/self/exe", link.data(), link.size() - 1);
  std::string program = n > 0 ? std::string(link.data(), static_cast<std::size_t>(n)) : (argv0 ? argv0 : "");
  const std::size_t slash = program.rfind('/');
  std::string dir = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/" +
                    VORLUNE_RESOURCES_FROM_BINARY + "/";
  struct stat sheets {};
  if (::stat((dir + "Localization").c_str(), &sheets) != 0 || !S_ISDIR(sheets.st_mode)) return {};
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  return vorlune::RunnerMain(argc, argv, ResourcesBeside(argc > 0 ? argv[0] : nullptr));
}
