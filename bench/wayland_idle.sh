#!/usr/bin/env bash
# The idle game in a Wayland session at scale 2, where SDL 2.26 without a graphics device draws through
# software OpenGL: weston on its X11 backend in a private Xvfb (tests/frontend/weston_session.sh), an output
# of 1080 x 1920 at scale 2 (2160 x 3840 pixels, a tall 4K screen). Over SECONDS, on the title screen and then
# with the menu open: the share of one core the game and weston each took (utime + stime from
# /proc/PID/stat), the game's resident memory and its peak, and its threads. The same for the game on X11
# (SDL_VIDEODRIVER=x11 in the same session, as XWayland would run it, without the upscaling) is the
# reference.
#   bench/wayland_idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/default}
seconds=${2:-10}
game=${VORLUNE:-$build/src/frontend/sdl/vorlune}  # VORLUNE=path measures another build
[[ -x $game ]] || { echo "missing $game: build first" >&2; exit 1; }
command -v weston >/dev/null || { echo "weston is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../tests/frontend/weston_session.sh
source "$here/../tests/frontend/weston_session.sh"

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  weston_session_stop
  rm -rf "$work"
}
trap cleanup EXIT
weston_session_start "$work" 1080 1920 2

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# measure LABEL: the game's and weston's shares of a core over SECONDS, the game's memory and threads.
measure() {
  local game_before weston_before game_after weston_after
  game_before=$(cpu_ticks "$pid")
  weston_before=$(cpu_ticks "$weston_pid")
  sleep "$seconds"
  game_after=$(cpu_ticks "$pid")
  weston_after=$(cpu_ticks "$weston_pid")
  awk -v name="$1" -v g="$((game_after - game_before))" -v w="$((weston_after - weston_before))" \
    -v hz="$ticks" -v s="$seconds" -v rss="$(status_kb "$pid" VmRSS)" -v peak="$(status_kb "$pid" VmHWM)" \
    -v threads="$(status_kb "$pid" Threads)" \
    'BEGIN { printf "%-34s game %6.1f %% of a core, weston %6.1f %%; game %4d MB resident (peak %4d MB), %2d threads\n",
             name, 100 * g / hz / s, 100 * w / hz / s, rss / 1024, peak / 1024, threads }'
}

# session VIDEO: the game on that video driver, measured on the title and with the menu open.
session() {
  mkdir -p "$work/home-$1"
  env -u XCOMPOSEFILE HOME="$work/home-$1" XDG_DATA_HOME="$work/home-$1" SDL_AUDIODRIVER=dummy \
    SDL_VIDEODRIVER="$1" "$game" 2>"$work/game-$1.log" &
  pid=$!
  local _
  for _ in $(seq 300); do
    grep -q "first frame shown" "$work/game-$1.log" && break
    sleep 0.1
  done
  grep -q "first frame shown" "$work/game-$1.log" || { cat "$work/game-$1.log" >&2; exit 1; }
  sleep 2
  measure "$1 ($(sed -n 's/^info: renderer: //p' "$work/game-$1.log")), board and title"
  # The keys go to weston's window on the X server, and from there to the game's window, which has the focus.
  local window
  window=$(xdotool search --classname weston | head -n1)
  if [[ $1 == x11 ]]; then window=$(xdotool search --name '^Vorlune$' | head -n1); fi
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" Escape
  sleep 1
  measure "$1, menu open"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

echo "An idle game at scale 2 (weston's output 1080 x 1920, 2160 x 3840 pixels), over $seconds s:"
session wayland
session x11
