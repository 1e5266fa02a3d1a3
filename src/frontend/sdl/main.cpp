// vorlune: the desktop game.
#include <SDL.h>

#include "frontend/sdl/app.h"

int main(int /*argc*/, char* /*argv*/[]) {
  vorlune::DesktopApp app;
  return app.Run();
}
