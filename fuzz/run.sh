#!/usr/bin/env bash
# Builds the fuzzers with clang 14 (ASan + UBSan), writes the seed corpora and fuzzes the image
# for the given number of seconds (default 120), then the archive readers for half as long
# (libarchive and its codecs built instrumented from Debian's sources into build-fuzz/libarchive,
# kept there). Fails on a crash, a sanitizer report, a leak or a unit that runs past the timeout.
# New inputs collect in build-fuzz/corpus and build-fuzz/archive-corpus.
#
# Usage: fuzz/run.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true

build=build-fuzz
cmake/build-libarchive.sh cmake/clang-fuzz.cmake "$build/libarchive"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DD88CUT_FUZZ=ON -DD88CUT_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88CUT_ARCHIVE_PREFIX="$PWD/$build/libarchive" >/dev/null
cmake --build "$build" -j "$(nproc)" --target d88_fuzzer d88-fuzz-seeds archive_fuzzer
# Absolute paths: the fuzzer works in a scratch directory of its own.
out=$(pwd)/$build
rm -rf "$out/seeds" && mkdir -p "$out/seeds" "$out/corpus" "$out/crashes"
"$out/d88-fuzz-seeds" "$out/seeds"
# The archives' seeds: one of each format and method around a small image of the set (a seed of
# the image corpus), and the LZH files of the tests.
rm -rf "$out/archive-seeds" && mkdir -p "$out/archive-seeds" "$out/archive-corpus"
python3 - "$out/seeds" "$out/archive-seeds" <<'PYTHON'
import gzip, os, sys, zipfile
seeds, out = sys.argv[1], sys.argv[2]
image = min((os.path.join(seeds, n) for n in os.listdir(seeds)), key=os.path.getsize)
data = open(image, "rb").read()
for name, method in (("stored.zip", zipfile.ZIP_STORED), ("deflate.zip", zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile(os.path.join(out, name), "w", method) as z:
        z.writestr("readme.txt", b"a set\n")
        z.writestr("diskA.d88", data)
open(os.path.join(out, "image.d88.gz"), "wb").write(gzip.compress(data))
PYTHON
cp tests/data/archives/*.lzh "$out/archive-seeds/"

# The tool's own messages are dropped (-close_fd_mask=3); libFuzzer's and the sanitizers'
# reports still come through. Job logs (fuzz-N.log, with -jobs) land in build-fuzz/.
cd "$out"

# The archives first, for half the time: libarchive's readers instrumented, the inputs as
# small as the seeds.
"$out/archive_fuzzer" -max_total_time="$((seconds / 2))" -max_len=65536 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/crashes/" \
    "$@" "$out/archive-corpus" "$out/archive-seeds"

# Inputs stay below 96 KiB: the set's seed is 66 KiB, and the reader's scans grow with the
# image, so larger inputs only slow every unit down. A unit past 30 s counts as a failure.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/d88_fuzzer" -max_total_time="$seconds" -max_len=98304 -timeout=30 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$out/crashes/" \
    "$@" "$out/corpus" "$out/seeds"
