#!/usr/bin/env bash
# The programs' command lines: which stream each answer goes to, what it says and the exit status; what a game
# with no display does; and that scripts/play.sh hands its arguments to the game. No case but the no-display one
# may start the game: with no display, one that did would end at once with status 1 and fail here.
# Usage: command_line_test.sh VORLUNE VORLUNE-SIM VERSION SOURCE-DIR
set -uo pipefail
vorlune=$1 sim=$2 version=$3 source=$4
work=$(mktemp -d)
out="$work/out" err="$work/err"
trap 'rm -rf "$work"' EXIT
mkdir "$work/cwd" "$work/folder"
cd "$work/cwd" || exit 1
failures=0

# Checks the last command's status and streams: want_status, then what stdout and stderr must hold ("-": must
# be empty).
check() {
  local name=$1 status=$2 want_status=$3 want_out=$4 want_err=$5 problem=""
  [ "$status" -eq "$want_status" ] || problem+=" exit $status, not $want_status;"
  for stream in out err; do
    want=$([ $stream = out ] && echo "$want_out" || echo "$want_err")
    file=$([ $stream = out ] && echo "$out" || echo "$err")
    if [ "$want" = "-" ]; then
      [ -s "$file" ] && problem+=" std$stream not empty;"
    else
      grep -q -F -- "$want" "$file" || problem+=" std$stream lacks \"$want\";"
    fi
  done
  # No option is ever taken as a FILE, and no case but a game's start makes one.
  if [ -n "$(ls -A "$work/cwd")" ]; then
    problem+=" made $(ls -A "$work/cwd" | tr '\n' ' ');"
    rm -rf "${work:?}/cwd/"* "$work/cwd/".[!.]* 2>/dev/null
  fi
  if [ -n "$problem" ]; then
    echo "$name:$problem" >&2
    sed 's/^/  stdout: /' "$out" >&2
    sed 's/^/  stderr: /' "$err" >&2
    failures=$((failures + 1))
  fi
}

# args | exit status | stdout must hold | stderr must hold ("-": must be empty)
cases=(
  "--help|0|--store FILE|-"
  "-h|0|--record FILE|-"
  "--version|0|vorlune $version|-"
  "--store x.sqlite --version|0|vorlune $version|-"
  "--bogus|2|-|unknown option '--bogus'"
  "--store|2|-|--store needs a FILE"
  "--record|2|-|--record needs a FILE"
  "--store=|2|-|--store needs a FILE"
  "--store --record|2|-|--store needs a FILE"
  "--record --store x.sqlite|2|-|--record needs a FILE"
  "--store a.sqlite --store b.sqlite|2|-|--store is given twice"
  "--record=a.vsim --record b.vsim|2|-|--record is given twice"
  "stray|2|-|unexpected argument 'stray'"
  "--record=r.vsim --help=1|2|-|usage: vorlune [--store FILE] [--record FILE]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$c"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  DISPLAY= SDL_VIDEODRIVER=x11 "$vorlune" $args >"$out" 2>"$err"
  check "vorlune $args" $? "$want_status" "$want_out" "$want_err"
done

# No display, and SDL left to choose its video: one line says so and the game ends with 1, before it makes its
# data folder or store (SDL's offscreen and dummy video show nothing and are taken only when asked for).
mkdir -m 700 "$work/runtime" "$work/home"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_DATA_HOME HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy timeout 30 "$vorlune" >"$out" 2>"$err"
check "vorlune with no display" $? 1 - "no display found"
[ "$(wc -l <"$err")" -eq 1 ] || { echo "vorlune with no display: $(wc -l <"$err") lines, not one" >&2; failures=$((failures + 1)); }
[ -z "$(ls -A "$work/home")" ] || { echo "vorlune with no display made $(find "$work/home" -mindepth 1)" >&2; failures=$((failures + 1)); }

# The runner: a folder is no script, and its one option takes a FILE once.
sim_cases=(
  "$work/folder|2|-|cannot read $work/folder"
  "$work/none.vsim|2|-|cannot read $work/none.vsim"
  "--store|2|-|--store needs a FILE"
  "--store --x|2|-|--store needs a FILE"
  "--store a.sqlite --store b.sqlite|2|-|--store is given twice"
  "--bogus|2|-|unknown option '--bogus'"
  "a.vsim b.vsim|2|-|only one SCRIPT"
)
for c in "${sim_cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$c"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$sim" $args </dev/null >"$out" 2>"$err"
  check "vorlune-sim $args" $? "$want_status" "$want_out" "$want_err"
done

# scripts/play.sh builds (here: a stand-in build) and hands every argument to the game as it stands, from the
# folder it was run in.
play="$work/play"
mkdir -p "$play/scripts" "$play/bin" "$play/build/default/src/frontend/sdl"
cp "$source/scripts/play.sh" "$play/scripts/"
printf '#!/bin/sh\n' >"$play/scripts/deps.sh"
printf '#!/bin/sh\n' >"$play/bin/cmake"
printf '#!/bin/sh\npwd\nfor a in "$@"; do echo "[$a]"; done\n' >"$play/build/default/src/frontend/sdl/vorlune"
chmod +x "$play/scripts/"*.sh "$play/bin/cmake" "$play/build/default/src/frontend/sdl/vorlune"
PATH="$play/bin:$PATH" bash "$play/scripts/play.sh" --version --store "my store.sqlite" >"$out" 2>"$err"
check "scripts/play.sh" $? 0 "[my store.sqlite]" -
printf '%s\n' "$work/cwd" "[--version]" "[--store]" "[my store.sqlite]" | cmp -s - "$out" ||
  { echo "scripts/play.sh gave the game: $(cat "$out")" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "every command line answered as expected"
