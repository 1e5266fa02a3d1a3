#!/usr/bin/env bash
# Builds and runs every benchmark, each judging its figures against their budgets beside a reference from the
# same run, and prints which budgets hold; exits 1 when one is missed (or a benchmark could not run).
#   scripts/bench.sh [--budget-scale X] [--skip NAME]... [NAME...]
# NAME is one of the benchmarks below (default: all of them). --budget-scale X scales every budget (upper
# bounds times X, lower bounds divided by it, exact ones as they are). On a shared machine, pin the run to a
# few idle cores: `taskset -c 9-12 scripts/bench.sh` (the programs it starts inherit the cores).
set -euo pipefail
cd "$(dirname "$0")/.."

all=(tone frame store services mixer decorations i18n text soak frontend idle web)
scale=1
skip=()
chosen=()
while (($#)); do
  case $1 in
    --budget-scale) scale=$2; shift 2 ;;
    --budget-scale=*) scale=${1#*=}; shift ;;
    --skip) skip+=("$2"); shift 2 ;;
    -h | --help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      [[ " ${all[*]} " == *" $1 "* ]] || { echo "bench.sh: no benchmark '$1' (${all[*]})" >&2; exit 2; }
      chosen+=("$1"); shift ;;
  esac
done
((${#chosen[@]})) || chosen=("${all[@]}")
run=()
for name in "${chosen[@]}"; do
  [[ " ${skip[*]} " == *" $name "* ]] || run+=("$name")
done

# libXtst lets the tap-to-tone benchmark send real X key events.
scripts/deps.sh libxtst-dev
build=build/default
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" >/dev/null

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
verdicts=$results/verdicts.txt
: >"$verdicts"
failed=()

# bench NAME COMMAND...: runs it, showing its output, and keeps its verdict lines.
bench() {
  local name=$1
  shift
  echo "=== $name: $*"
  local status=0
  "$@" 2>&1 | tee "$results/$name.txt" || status=$?  # the program's status (pipefail; tee succeeds)
  # The C++ benchmarks' and idle_cpu.sh's verdicts start "[ok]", "[MISSED]" or "[n/a]"; the browser
  # benchmarks' (bench/judge.mjs) "  ok" or "  MISS".
  grep -E '^\[(ok|MISSED|n/a)\]|^  (ok|MISS) ' "$results/$name.txt" | sed -E "s/^  ok /[ok]    /; s/^  MISS /[MISSED]/; s/^/$name: /" >>"$verdicts" || true
  if ((status != 0)); then
    failed+=("$name (exit $status)")
  fi
}

# not_measured NAME WHY
not_measured() {
  echo "=== $1: not measured here: $2"
  echo "$1: [n/a]    $1: not measured here: $2" >>"$verdicts"
}

scaled=(--budget-scale "$scale")
for name in "${run[@]}"; do
  case $name in
    idle) bench idle bench/idle_cpu.sh "${scaled[@]}" "$build" ;;
    web)
      if ! command -v node >/dev/null; then
        not_measured web "no node"
      elif ! command -v chromium >/dev/null; then
        not_measured web "no chromium (apt-get install chromium)"
      elif [[ ! -d tests/web/node_modules ]] && ! npm ci --prefix tests/web --no-audit --no-fund --loglevel=error; then
        not_measured web "tests/web's packages could not be installed (npm ci --prefix tests/web)"
      elif [[ ! -d build/web/site ]] && ! scripts/web.sh --build >/dev/null; then
        not_measured web "the site could not be built (scripts/web.sh --build)"
      else
        bench web node bench/web_bench.mjs "${scaled[@]}"
        if [[ -f bench/lighthouse.mjs ]]; then bench lighthouse node bench/lighthouse.mjs "${scaled[@]}"; fi
      fi
      ;;
    *) bench "$name" "$build/bench/${name}_bench" "${scaled[@]}" ;;
  esac
done

echo
echo "=== Budgets$([[ $scale == 1 ]] || echo " (scaled by $scale)")"
cat "$verdicts"
held=$(grep -c '\[ok\]' "$verdicts" || true)
missed=$(grep -c '\[MISSED\]' "$verdicts" || true)
unmeasured=$(grep -c '\[n/a\]' "$verdicts" || true)
echo "$held held, $missed missed, $unmeasured not measured here"
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "every budget measured holds"
