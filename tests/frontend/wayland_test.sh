#!/usr/bin/env bash
# The game in a Wayland session, as players have one now (WAYLAND_DISPLAY and DISPLAY both set): weston on
# its X11 backend in a private Xvfb (weston_session.sh). The game must come up as a Wayland client, not
# through X11, show its first frame and print no error but the online services' own two lines (advertising
# and analytics do not exist on the desktop); SDL_VIDEODRIVER=x11 still takes X11. Skipped (exit 77) where
# weston is not installed.
# Usage: wayland_test.sh VORLUNE
set -euo pipefail
game=$1
if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed (scripts/deps.sh installs it where it can): no Wayland session to test"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=weston_session.sh
source "$here/weston_session.sh"

scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  weston_session_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$scratch/console.txt" ] && sed 's/^/  console: /' "$scratch/console.txt" >&2
  exit 1
}

weston_session_start "$scratch" 540 960 1 || fail "no Wayland session"

# start NAME [VAR=value...]: starts the game with a home of its own and waits for its first frame (at most
# 30 s: the software OpenGL that draws it here starts slowly on a busy machine). Its console goes to
# $scratch/console.txt.
start() {
  local name=$1
  shift
  rm -rf "$scratch/home"
  mkdir "$scratch/home"
  env -u SDL_VIDEODRIVER -u XCOMPOSEFILE HOME="$scratch/home" SDL_AUDIODRIVER=dummy "$@" "$game" \
    >"$scratch/stdout.txt" 2>"$scratch/console.txt" &
  pid=$!
  local _
  for _ in $(seq 300); do
    grep -q "first frame shown" "$scratch/console.txt" && break
    kill -0 "$pid" 2>/dev/null || fail "$name: the game ended before its first frame"
    sleep 0.1
  done
  grep -q "first frame shown" "$scratch/console.txt" || fail "$name: no first frame within 30 s"
}
# stop NAME: closes the game as the window manager would (SDL turns SIGTERM into a quit) and expects exit 0.
stop() {
  local name=$1
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$name: the game exited with $status"
}

# Both set: the game is a Wayland client. Under X11 its window would be Xvfb's. (In a sanitizer build the leak
# check is off here: what SDL loads for Wayland, Mesa's driver and libdecor's plugin, is unloaded at the end
# with allocations of its own still held, which LeakSanitizer reports as leaks of modules it cannot name.)
start "Wayland session" ASAN_OPTIONS=detect_leaks=0
grep -q -x "info: video: wayland" "$scratch/console.txt" || fail "the game did not take Wayland"
if xdotool search --name '^Vorlune$' >/dev/null 2>&1; then fail "the game has an X11 window"; fi
stop "Wayland session"
# Nothing but information, and the two lines of the online services that the desktop does not have.
unexpected=$(grep -v -E '^info: |^error: interstitial ad failed to load|^error: Could not resolve all Firebase' \
  "$scratch/console.txt" || true)
[ -z "$unexpected" ] || fail "unexpected lines: $unexpected"
wayland_console=$(cat "$scratch/console.txt")

# SDL_VIDEODRIVER still decides.
start "SDL_VIDEODRIVER=x11" SDL_VIDEODRIVER=x11
grep -q -x "info: video: x11" "$scratch/console.txt" || fail "SDL_VIDEODRIVER=x11 did not take X11"
xdotool search --name '^Vorlune$' >/dev/null 2>&1 || fail "SDL_VIDEODRIVER=x11: no X11 window named Vorlune"
stop "SDL_VIDEODRIVER=x11"

echo "Wayland session: the game came up as a Wayland client and showed its first frame; its console:"
echo "$wayland_console" | sed 's/^/  /'
