#!/usr/bin/env bash
# Builds the test programs that run threads of their own (labelled `threads` in tests/: the mixer beside its
# audio thread, service answers arriving on other threads, the game loop beside the audio thread and the thread
# that opens the store, the store beside its checkpoint thread) under ThreadSanitizer, and runs their tests. A
# data race or a lock-order inversion fails the test that meets it.
# Usage: scripts/tsan.sh
#
# Only the programs of that label are built, to keep the step short: CMake's target vorlune_threads_tests
# gathers every test program given the label (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "$(nproc)" --target vorlune_threads_tests
# The drawing tests and the window-size sweep run on the main thread alone: under the sanitizer they would only
# add time.
ctest --preset tsan --parallel "$(nproc)" -L threads -E '^SdlDrawing\.|WindowsOfAnyShape'
