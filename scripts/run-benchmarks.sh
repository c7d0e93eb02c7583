#!/usr/bin/env bash
# Runs every benchmark executable of a build and prints its figures.
set -euo pipefail
BUILD=${1:-build}
status=0
for b in $(find "$BUILD/bench" -type f -executable -name 'bench_*' | sort); do
    # The soak runs for as long as it is asked (an hour by default): on its own.
    [ "$(basename "$b")" = bench_soak ] && continue
    echo "== $(basename "$b")"
    "$b" || status=1
done
exit $status
