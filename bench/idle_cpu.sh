#!/usr/bin/env bash
# The idle game window's cost against a bare SDL2 window that waits for events (bench/bare_sdl_window.cpp),
# in the same run, under an Xvfb of its own with SDL's software renderer: the game on the board with its
# title's colour walk, and the game with the menu open over it. For each, over SECONDS: the share of one core
# that the program and the X server took together (utime + stime from /proc/PID/stat), and how often the
# program's threads woke (their voluntary context switches, from /proc/PID/task/*/status), thread by thread.
# The budgets: game and X server 3 % of a core on the title screen, 1 % with the menu open; 20 wake-ups a
# second in both. Judged by bench_judge: exits 1 when a budget is missed.
#   bench/idle_cpu.sh [--budget-scale X] [BUILD_DIR] [SECONDS]
set -euo pipefail
scale=()
args=()
while (($#)); do
  case $1 in
    --budget-scale) scale=(--budget-scale "$2"); shift 2 ;;
    --budget-scale=*) scale=("$1"); shift ;;
    *) args+=("$1"); shift ;;
  esac
done
build=${args[0]:-build/default}
seconds=${args[1]:-10}
game=${VORLUNE:-$build/src/frontend/sdl/vorlune}  # VORLUNE=path measures another build
bare=$build/bench/bare_sdl_window
judge=$build/bench/bench_judge
font=$(cd "$(dirname "$0")/.." && pwd)/resources/fonts/DejaVuSans.ttf
for program in "$game" "$bare" "$judge"; do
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
# Each thread of PID: its id, its voluntary context switches so far and its name.
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" -v name="$(cat "$task/comm" 2>/dev/null)" \
      '/^voluntary_ctxt_switches/ { print tid, $2, name }' "$task/status" 2>/dev/null || true
  done
}

# measure NAME PID: the shares of a core PID and the X server used over the next SECONDS, and PID's wake-ups
# a second, as "cpu xcpu wakeups"; the same, with the wake-ups by thread, goes to standard error.
measure() {
  local cpu0 x0 cpu1 x1 woke
  switches "$2" >"$work/before"
  cpu0=$(cpu_ticks "$2")
  x0=$(cpu_ticks "$xvfb")
  sleep "$seconds"
  cpu1=$(cpu_ticks "$2")
  x1=$(cpu_ticks "$xvfb")
  switches "$2" >"$work/after"
  woke=$(awk -v s="$seconds" 'NR == FNR { before[$1] = $2; next }
    { n = $2 - before[$1]; total += n; line = line sprintf(" %s %.1f,", $3, n / s) }
    END { printf "wake-ups a second by thread:%s", line > "/dev/stderr"; print total }' \
    "$work/before" "$work/after")
  awk -v name="$1" -v c="$((cpu1 - cpu0))" -v x="$((x1 - x0))" -v w="$woke" -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf " total %.1f\n%s: %.2f %% of a core, the X server %.2f %%\n", w / s, name, 100 * c / hz / s,
               100 * x / hz / s > "/dev/stderr"
             printf "%.3f %.3f %.3f\n", 100 * c / hz / s, 100 * x / hz / s, w / s }'
}

export DISPLAY=$display SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

"$bare" --software --wait --font "$font" 2>"$work/bare.log" &
pids+=($!)
sleep 1.5
read -r bare_cpu bare_x bare_wake < <(measure "bare SDL2, waiting" "${pids[-1]}")
kill "${pids[-1]}"

mkdir -p "$work/home"
HOME=$work/home XDG_DATA_HOME=$work/home "$game" 2>"$work/game.log" &
game_pid=$!
pids+=("$game_pid")
sleep 3  # the welcome jingle, and the second of silence after it
read -r title_cpu title_x title_wake < <(measure "game, board and title" "$game_pid")
window=$(xdotool search --sync --pid "$game_pid" | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Escape
sleep 1.5
read -r menu_cpu menu_x menu_wake < <(measure "game, menu open" "$game_pid")

bare_both=$(awk -v a="$bare_cpu" -v b="$bare_x" 'BEGIN { print a + b }')
{
  printf 'idle CPU, title screen, game + X server\t%s\t%%\t<=\t3\tbare SDL2 window waiting + X server\t%s\n' \
    "$(awk -v a="$title_cpu" -v b="$title_x" 'BEGIN { print a + b }')" "$bare_both"
  printf 'idle CPU, menu open, game + X server\t%s\t%%\t<=\t1\tbare SDL2 window waiting + X server\t%s\n' \
    "$(awk -v a="$menu_cpu" -v b="$menu_x" 'BEGIN { print a + b }')" "$bare_both"
  printf 'idle wake-ups, title screen\t%s\t/s\t<=\t20\tbare SDL2 window waiting\t%s\n' "$title_wake" "$bare_wake"
  printf 'idle wake-ups, menu open\t%s\t/s\t<=\t20\tbare SDL2 window waiting\t%s\n' "$menu_wake" "$bare_wake"
} | "$judge" "${scale[@]}"
