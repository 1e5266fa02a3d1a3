#!/usr/bin/env bash
# Builds the game and starts it. Until the desktop window lands this plays the demo game in the headless runner.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target vorlune-sim
exec build/default/src/sim/vorlune-sim resources/demo/classic.vsim
