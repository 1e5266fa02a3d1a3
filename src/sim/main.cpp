// The build's vorlune-sim: the runner's command line (runner_main.h) on the source tree's resources.
#include "sim/runner_main.h"

#ifndef VORLUNE_RESOURCE_DIR
#error "VORLUNE_RESOURCE_DIR must name the source tree's resources"
#endif

int main(int argc, char** argv) {
  return vorlune::RunnerMain(argc, argv, VORLUNE_RESOURCE_DIR);
}
