#!/usr/bin/env bash
# Builds everything (tests and benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test without a display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRV_SANITIZE=ON -DRV_TESTS=ON >/dev/null
cmake --build "$top/build/test"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$top/build/test"
ctest --output-on-failure -j"${RV_TEST_JOBS:-$(nproc)}" "$@"
