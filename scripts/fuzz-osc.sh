#!/usr/bin/env bash
# Fuzzes the OSC codec (decoder, receive mapping, address patterns, mixer
# encoder) with libFuzzer for a while and fails when it finds a crash.
#   scripts/fuzz-osc.sh [SECONDS]      default 180
# The build uses clang with ASan and UBSan in its own folder (FUZZ_BUILD_DIR,
# default build-fuzz) and builds only the harness and the codec under it. New
# inputs found on the way go to the build folder, never into the seed corpus.
set -euo pipefail
SECONDS_TO_RUN=${1:-180}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SANITIZE="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALY_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" >/dev/null
cmake --build "$BUILD" --target fuzz_osc -j2

CORPUS="$BUILD/osc_corpus"
ARTIFACTS="$BUILD/osc_artifacts"
mkdir -p "$CORPUS" "$ARTIFACTS"
cp -n "$ROOT"/tests/remote/osc_corpus/* "$CORPUS"/ 2>/dev/null || true

set +e
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$BUILD/tests/remote/fuzz_osc" "$CORPUS" -max_total_time="$SECONDS_TO_RUN" -max_len=65507 \
    -artifact_prefix="$ARTIFACTS/" -print_final_stats=1
status=$?
set -e
if [ $status -ne 0 ]; then
    echo "fuzz-osc: failure (exit $status); inputs that crash are in $ARTIFACTS" >&2
    exit $status
fi
echo "fuzz-osc: no crash in ${SECONDS_TO_RUN} s"
