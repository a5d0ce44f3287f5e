#!/usr/bin/env bash
# The Windows leg: cross-builds d88cut.exe and the reader's tests with MinGW-w64, runs the unit
# tests under wine, runs the end-to-end tests (the Linux-side driver) against d88cut.exe under
# wine, and checks that the Windows and Linux builds cut byte-identical files.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake -DD88CUT_BUILD_TESTS=ON
cmake --build build-win -j "$jobs"
cmake -S . -B build -DD88CUT_BUILD_TESTS=ON
cmake --build build -j "$jobs" --target d88cut d88-sample-set d88cut_e2e_tests

source tests/wine.sh
scratch=$(mktemp -d /tmp/d88cut-win-XXXXXX)
cleanup() {
    wine_stop
    rm -rf "$scratch"
}
trap cleanup EXIT
wine_start

echo "== reader tests under wine"
# A test that hangs under wine fails instead of holding up the run.
ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 300

echo "== end-to-end tests of d88cut.exe under wine"
D88CUT_EXE="$PWD/build-win/d88cut.exe" D88CUT_EMULATOR=wine D88CUT_EMULATED_PLATFORM=windows D88CUT_CRLF=1 build/d88cut_e2e_tests

echo "== Windows and Linux builds cut the same bytes"
build/d88-sample-set "$scratch/set.d88"
mkdir "$scratch/linux" "$scratch/windows"
root=$PWD
(cd "$scratch/linux" && "$root/build/d88cut" ../set.d88 >/dev/null)
(cd "$scratch/windows" && wine "$root/build-win/d88cut.exe" ../set.d88 </dev/null >/dev/null)
for name in DRIVER MUS00 MUS01 MUS02; do
    cmp "$scratch/linux/$name" "$scratch/windows/$name"
done
echo "DRIVER MUS00 MUS01 MUS02: identical"
