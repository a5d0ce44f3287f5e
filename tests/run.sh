#!/usr/bin/env bash
# Builds and runs every test in build/, installing first what the build and the tests need and
# this machine lacks (cmake/needs.sh): through apt-get as root or with sudo; otherwise it stops
# and prints the one command that installs it. What the tests need is listed once, in tests/Needs.cmake: the
# configure names what is missing. Arguments go to the configure (e.g. -DCMAKE_BUILD_TYPE=Debug).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# The build's own needs first (the compiler, cmake, libarchive): without them there is no
# configure to ask.
cmake/needs.sh

# AUTO never fails for a missing test need; it writes down which packages bring the missing ones.
cmake -S . -B "$build" -DD88CUT_BUILD_TESTS=AUTO "$@"
read -r -a test_needs <"$build/tests-missing-packages.txt" || true
if [ ${#test_needs[@]} -gt 0 ]; then
    cmake/needs.sh "${test_needs[@]}"
fi

cmake -S . -B "$build" -DD88CUT_BUILD_TESTS=ON "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
