// vorlune [--record FILE]: the desktop game. With --record, the session is written to FILE as a script that
// `vorlune-sim FILE` plays again.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/sdl/app.h"

int main(int argc, char* argv[]) {
  vorlune::DesktopApp::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
      options.recordPath = argv[++i];
    } else {
      std::fprintf(stderr, "usage: vorlune [--record FILE]\n");
      return 2;
    }
  }
  vorlune::DesktopApp app(options);
  return app.Run();
}
