#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [preset]   (default, debug or asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
ctest --preset "$preset" --parallel "$(nproc)"
