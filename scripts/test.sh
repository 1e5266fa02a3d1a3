#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [preset]   (default, debug, asan or web)
# The default preset also builds the WebAssembly core and site (preset web), runs the runner's scenarios on it in
# node and plays the browser game in headless Chromium and Firefox ESR; `web` does only that.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
web=false
if [ "$preset" = default ] || [ "$preset" = web ]; then web=true; fi
if $web; then scripts/deps.sh --web chromium firefox-esr; else scripts/deps.sh; fi
if [ "$preset" != web ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
fi
if $web; then
  cmake --preset web >/dev/null
  cmake --build --preset web --parallel "$(nproc)"
  ctest --preset web --parallel "$(nproc)"
  # The browser game (the site the web build laid out) played in headless Chromium and Firefox.
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
  node --test tests/web/
fi
