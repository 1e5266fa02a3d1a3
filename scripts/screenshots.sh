#!/usr/bin/env bash
# Writes fresh screenshots of the game into docs/ (or the folder given): the board, the menu and every screen
# the menu opens, taken from the real game in a window of a private Xvfb, on a fresh store, in English or in
# the language given by its number (1 English, 2 Spanish, 3 Italian, 4 French, 5 Irish, 6 Filipino), which is
# chosen on the menu before the menu's picture.
# Usage: scripts/screenshots.sh [OUTPUT-FOLDER [LANGUAGE]]
#
# It builds what is missing first, clicks through the game with xdotool at the places that the headless
# runner reports for each control (`dump place NAME`), so it follows the layout wherever the controls go.
# The diagnostics screen is reached as a player reaches it: the code typed on the About screen's keypad.
#
#   board.png          the game screen at rest          menu.png           the menu panel
#   sound.png          the sound settings               colours.png        the colours, symbols switched on
#   achievements.png   the local achievement list       high-scores.png    the records
#   about.png          the About screen                 diagnostics.png    the debug mode's diagnostics
#   board-symbols.png  the board with its symbols, one button held (lit)
#   screenshot.png     the README's picture (the board at rest)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
language=${2:-1}
case "$language" in [1-6]) ;; *) echo "the language is a number from 1 to 6, not $language" >&2; exit 2 ;; esac

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel 3 --target vorlune vorlune-sim
game=build/default/src/frontend/sdl/vorlune
sim=build/default/src/sim/vorlune-sim
mkdir -p "$out"

tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 5.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -1 "$tmp/display")"
export DISPLAY

# A first run on an empty store, English from the device language, no sound device needed.
mkdir -p "$tmp/data"
env -u LANGUAGE LANG=en_GB.UTF-8 XDG_DATA_HOME="$tmp/data" HOME="$tmp" SDL_AUDIODRIVER=dummy \
  "$game" >"$tmp/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 300); do grep -q "first frame shown" "$tmp/game.log" 2>/dev/null && break; sleep 0.1; done
grep -q "first frame shown" "$tmp/game.log" || { cat "$tmp/game.log" >&2; echo "the game did not start" >&2; exit 1; }
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorlune$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
# The logical 1080 x 1920 screen letterboxed into the window.
read -r scale offset_x offset_y < <(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
  s = w / 1080 < h / 1920 ? w / 1080 : h / 1920; print s, (w - 1080 * s) / 2, (h - 1920 * s) / 2 }')

# Where each control is: its centre on the logical screen, from the layout itself.
names=(btnMenu btnSound btnColors btnAchievements btnHighScores btnAbout btnDiagnostics btnCloseMenu
       screen_Sound_close screen_Colors_close screen_Achievements_close screen_HighScores_close
       screen_About_close screen_Diagnostics_close buttonSymbols_On buttonSymbols_Off btnDebugModeOff "gameButtons[1]"
       "btnCode[8]" "btnCode[0]" "btnCode[6]" "btnCode[4]" "tglGameLanguage[$((language - 1))]")
declare -A place
while read -r _ kind name x y _; do
  [ "$kind" = place ] && place[$name]="$x $y"
done < <({ echo start; for n in "${names[@]}"; do echo "dump place $n"; done; } | "$sim")

# Window coordinates of a control's centre.
at() {
  [ -n "${place[$1]:-}" ] || { echo "no place for $1" >&2; exit 1; }
  awk -v s="$scale" -v ox="$offset_x" -v oy="$offset_y" -v p="${place[$1]}" 'BEGIN {
    split(p, c, " "); printf "%d %d\n", ox + c[1] * s, oy + c[2] * s }'
}
click() {
  # shellcheck disable=SC2046
  xdotool mousemove --sync --window "$window" $(at "$1") click 1
  sleep 0.4
}
shot() {
  sleep 0.4  # the frame after the last input is drawn
  import -window "$window" "$out/$1.png"
  echo "$out/$1.png"
}

sleep 2  # past the welcome jingle, which lights the buttons
click btnMenu
[ "$language" = 1 ] || click "tglGameLanguage[$((language - 1))]"
shot menu
click btnSound
shot sound
click screen_Sound_close
click btnColors
click buttonSymbols_On
shot colours
click buttonSymbols_Off
click screen_Colors_close
click btnAchievements
shot achievements
click screen_Achievements_close
click btnHighScores
shot high-scores
click screen_HighScores_close
click btnAbout
shot about
for digit in 8 0 6 4; do click "btnCode[$digit]"; done
click screen_About_close
click btnDiagnostics
shot diagnostics
click btnDebugModeOff
click screen_Diagnostics_close
click btnCloseMenu
shot board
cp "$out/board.png" "$out/screenshot.png"

# With the symbols on, a button held down shows its lit look, its symbol lit with it.
click btnMenu
click btnColors
click buttonSymbols_On
click screen_Colors_close
click btnCloseMenu
# shellcheck disable=SC2046
xdotool mousemove --sync --window "$window" $(at "gameButtons[1]") mousedown 1
shot board-symbols
xdotool mouseup 1
