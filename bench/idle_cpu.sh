#!/usr/bin/env bash
# CPU of the idle game window against a bare SDL2 window that waits for events, in the same run, under an
# Xvfb of its own with SDL's software renderer: the game on the board with its title's colour walk, and the
# game with the menu open over it. Prints the share of one core each used over SECONDS (utime + stime from
# /proc/PID/stat).
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/default}
seconds=${2:-10}
game=${VORLUNE:-$build/src/frontend/sdl/vorlune}  # VORLUNE=path measures another build
bare=$build/bench/bare_sdl_window
for program in "$game" "$bare"; do
  [[ -x $program ]] || { echo "missing $program: build first" >&2; exit 1; }
done

display=
for _ in $(seq 20); do
  n=$((100 + RANDOM % 100))
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { display=:$n; break; }
done
[[ -n $display ]] || { echo "no free display" >&2; exit 1; }
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME PID: the share of a core PID uses over the next SECONDS.
measure() {
  local before after
  before=$(cpu_ticks "$2")
  sleep "$seconds"
  after=$(cpu_ticks "$2")
  awk -v name="$1" -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-28s %6.2f %% of a core over %d s\n", name, 100 * t / hz / s, s }'
}

export DISPLAY=$display SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

"$bare" --software --wait 2>"$work/bare.log" &
pids+=($!)
sleep 1.5
measure "bare SDL2, waiting" "${pids[-1]}"
kill "${pids[-1]}"

mkdir -p "$work/home"
HOME=$work/home XDG_DATA_HOME=$work/home "$game" 2>"$work/game.log" &
game_pid=$!
pids+=("$game_pid")
sleep 2
measure "game, board and title" "$game_pid"
window=$(xdotool search --sync --pid "$game_pid" | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Escape
sleep 1
measure "game, menu open" "$game_pid"
