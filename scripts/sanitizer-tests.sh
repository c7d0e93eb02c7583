#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build folder of its own and runs the tests there. Tests labelled "timing"
# (bounds on wall-clock time that cannot hold at a sanitizer's slowdown) are
# left out here, and only here.
#   scripts/sanitizer-tests.sh [BUILD_DIR]     (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build-asan}"
JOBS="${JOBS:-2}"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON \
  -DTESSALY_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$BUILD" -j"$JOBS"

# Any finding ends the program that made it, so the test fails. Leaks are
# not checked: the libraries under the program (fontconfig, the graphics and
# sound stacks) keep their caches until exit.
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j"$JOBS" -LE timing
