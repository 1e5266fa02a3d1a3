#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [preset]   (default, debug or asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
ctest --preset "$preset" --parallel "$(nproc)"
# The browser game, built for the web and played in headless Chromium (with the default preset only).
if [ "$preset" = default ]; then
  scripts/deps.sh --web chromium
  scripts/web.sh --build
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
  node --test tests/web/
fi
