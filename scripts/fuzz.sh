#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer, then runs each
# for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
#
# Targets (fuzz/*_fuzz.cpp): sheet_reader (the localisation sheet reader), html_colour (the store's colour text
# parser), runner (the headless runner's script reader, with the whole game behind it; built by CMake in
# build/fuzz/cmake). Each starts from its seeds in fuzz/corpus/<target>/ and keeps what it finds in
# build/fuzz/corpus/; the seeds themselves are not changed. A failing input is written to
# build/fuzz/<target>-crash-*: once the fault is fixed, copy it into fuzz/corpus/<target>/ so the i18n and sim
# tests replay it from then on.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2
  exit 2
fi

# clang, and the runtime with libFuzzer (only recommended by clang, so asked for by name).
"$root/scripts/deps.sh" clang libclang-rt-14-dev

cxx="${CXX_FUZZ:-clang++}"
out="$root/build/fuzz"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DVORLUNE_LIBFUZZER -I"$root/src" -I"$root/fuzz")

build() {
  local name="$1"
  shift
  echo "== building $name"
  "$cxx" "${flags[@]}" "$@" -o "$out/$name"
}
build sheet_reader "$root/fuzz/sheet_reader_fuzz.cpp" "$root/src/i18n/localization_table.cpp"
build html_colour "$root/fuzz/html_colour_fuzz.cpp" "$root/src/platform/colour.cpp"

echo "== building runner"
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DVORLUNE_BUILD_TESTS=OFF -DVORLUNE_BUILD_BENCH=OFF -DVORLUNE_BUILD_FUZZ=ON >/dev/null
cmake --build "$out/cmake" --target runner_fuzz --parallel "${FUZZ_JOBS:-4}"
cp "$out/cmake/fuzz/runner_fuzz" "$out/runner"

for target in sheet_reader html_colour runner; do
  work="$out/corpus/$target"
  mkdir -p "$work"
  echo "== fuzzing $target for ${seconds}s"
  # The runner also starts from the scenario scripts, which reach every screen of the game.
  seeds=("$root/fuzz/corpus/$target")
  if [ "$target" = runner ]; then seeds+=("$root/tests/scenarios"); fi
  dict=()
  if [ -f "$root/fuzz/$target.dict" ]; then dict=(-dict="$root/fuzz/$target.dict"); fi
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    "$out/$target" "${dict[@]}" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$work" "${seeds[@]}"
done
echo "== no faults found"
