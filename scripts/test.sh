#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [preset]   (default, debug, asan or web)
# The default preset also builds the WebAssembly core (preset web) and runs the runner's scenarios on it in node;
# `web` does only that.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
web=false
if [ "$preset" = default ] || [ "$preset" = web ]; then web=true; fi
if $web; then scripts/deps.sh --web; else scripts/deps.sh; fi
if [ "$preset" != web ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
fi
if $web; then
  cmake --preset web >/dev/null
  cmake --build --preset web --parallel "$(nproc)"
  ctest --preset web --parallel "$(nproc)"
fi
