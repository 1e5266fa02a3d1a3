#!/usr/bin/env bash
# The program's command line: which stream each answer goes to, what it says and the exit status. No case may
# start the game: with no display, one that did would end at once with status 1 and fail here.
# Usage: command_line_test.sh VORLUNE VERSION
set -uo pipefail
vorlune=$1 version=$2
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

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
  "stray|2|-|unexpected argument 'stray'"
  "--record=r.vsim --help=1|2|-|usage: vorlune [--store FILE] [--record FILE]"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$c"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  DISPLAY= SDL_VIDEODRIVER=x11 "$vorlune" $args >"$out" 2>"$err"
  status=$?
  problem=""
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
  if [ -n "$problem" ]; then
    echo "vorlune $args:$problem" >&2
    sed 's/^/  stdout: /' "$out" >&2
    sed 's/^/  stderr: /' "$err" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "${#cases[@]} command lines answered as expected"
