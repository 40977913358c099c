#!/usr/bin/env bash
# Builds everything (tests and benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test without a display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRV_SANITIZE=ON -DRV_TESTS=ON >/dev/null
cmake --build "$top/build/test"
export QT_QPA_PLATFORM=offscreen
# Each test gets its sanitizer settings from tests/CMakeLists.txt (leak
# detection on, the system libraries' leaks suppressed), so a plain ctest
# in the build folder runs them the same way.
cd "$top/build/test"
ctest --output-on-failure -j"${RV_TEST_JOBS:-$(nproc)}" "$@"
# The engine's fuzz targets: every corpus and reproducer replayed, then a
# short run of each (needs clang, which scripts/deps.txt installs).
if [[ $# -eq 0 ]] && command -v clang++ >/dev/null; then
  "$top/fuzz/run.sh"
fi
