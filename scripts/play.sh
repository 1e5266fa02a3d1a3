#!/usr/bin/env bash
# Builds the desktop game and starts it. Keys: Q W / A S for the four buttons, space for the centre, Escape for the
# menu; mouse and touch work as on a phone. The arguments go to the game as they stand, from the folder this is
# run in (scripts/play.sh --store my.sqlite, scripts/play.sh --version).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  scripts/deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --parallel "$(nproc)" --target vorlune
) >&2
exec "$root/build/default/src/frontend/sdl/vorlune" "$@"
