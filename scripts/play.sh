#!/usr/bin/env bash
# Builds the desktop game and starts it. Keys: Q W / A S for the four buttons, space for the centre, Escape for the
# menu; mouse and touch work as on a phone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target vorlune
exec build/default/src/frontend/sdl/vorlune
