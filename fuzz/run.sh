#!/usr/bin/env bash
# Builds the fuzzer with clang 14 (ASan + UBSan), writes the seed corpus and fuzzes for the
# given number of seconds (default 120). Fails on a crash, a sanitizer report, a leak or a unit
# that runs past the timeout. New inputs it finds collect in build-fuzz/corpus.
#
# Usage: fuzz/run.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DD88CUT_FUZZ=ON -DD88CUT_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target d88_fuzzer d88-fuzz-seeds
# Absolute paths: the fuzzer works in a scratch directory of its own.
out=$(pwd)/$build
rm -rf "$out/seeds" && mkdir -p "$out/seeds" "$out/corpus" "$out/crashes"
"$out/d88-fuzz-seeds" "$out/seeds"

# The tool's own messages are dropped (-close_fd_mask=3); libFuzzer's and the sanitizers'
# reports still come through. Job logs (fuzz-N.log, with -jobs) land in build-fuzz/.
cd "$out"

# Inputs stay below 96 KiB: the set's seed is 66 KiB, and the reader's scans grow with the
# image, so larger inputs only slow every unit down. A unit past 30 s counts as a failure.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/d88_fuzzer" -max_total_time="$seconds" -max_len=98304 -timeout=30 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$out/crashes/" \
    "$@" "$out/corpus" "$out/seeds"
