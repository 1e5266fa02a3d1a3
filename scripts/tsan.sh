#!/usr/bin/env bash
# Builds the test programs that run threads of their own (labelled `threads` in tests/: the mixer beside its
# audio thread, service answers arriving on other threads, the game loop beside the audio thread and the thread
# that opens the store, the store beside its checkpoint thread) under ThreadSanitizer, and runs their tests. A
# data race or a lock-order inversion fails the test that meets it.
# Usage: scripts/tsan.sh
#
# Only these programs are built, to keep the step short: a program given the label must be named here too.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(frontend_core_test services_test frontend_sdl_test platform_store_test)

scripts/deps.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "$(nproc)" --target "${targets[@]}"
# The drawing tests and the window-size sweep run on the main thread alone: under the sanitizer they would only
# add time.
ctest --preset tsan --parallel "$(nproc)" -L threads -E '^SdlDrawing\.|WindowsOfAnyShape'
