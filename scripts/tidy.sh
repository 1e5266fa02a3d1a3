#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy, every finding an error) over the sources under src/, using the
# compile database of the default build. Exits non-zero when any file has a finding.
# Usage: scripts/tidy.sh [FILE ...]   (default: every .cpp under src/)
#
# Tests and benchmarks are not checked: their 58 files, each with the GoogleTest or Benchmark headers, would
# double the step's time, for code that runs on every test pass anyway. The fuzz targets have no entry in the
# compile database (scripts/fuzz.sh builds them).
# The static analyzer runs in its shallow mode (a smaller inlining budget, as IDEs use while typing): the full
# mode triples the time of the step and, over these sources, found nothing the shallow mode misses.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/deps.sh
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null

# clang does not know every g++ option; drop those from a copy of the database.
mkdir -p build/tidy
sed -e 's/ -fvect-cost-model=[a-z]*//g' build/default/compile_commands.json >build/tidy/compile_commands.json

if [ $# -gt 0 ]; then
  files=()
  for f in "$@"; do files+=("$(realpath "$f")"); done
else
  mapfile -t files < <(find "$root/src" -name '*.cpp' | sort)
fi

echo "== clang-tidy over ${#files[@]} files"
run-clang-tidy -p build/tidy -quiet -j "$(nproc)" \
  -extra-arg=-Xclang -extra-arg=-analyzer-config -extra-arg=-Xclang -extra-arg=mode=shallow \
  "${files[@]}" >build/tidy/report.txt 2>&1 || status=$?
sed -i 's/\x1b\[[0-9;]*m//g' build/tidy/report.txt  # run-clang-tidy always asks for colours
if [ "${status:-0}" -ne 0 ]; then
  grep -E -A3 '(error|warning):' build/tidy/report.txt | grep -v -E '^[0-9]+ warnings( and [0-9]+ errors?)? generated' >&2 ||
    cat build/tidy/report.txt >&2
  echo "== clang-tidy found problems (full report: build/tidy/report.txt)" >&2
  exit 1
fi
echo "== clang-tidy: no findings"
