#!/usr/bin/env bash
# Builds and runs every test in build/, installing first what the build and the tests need and
# this machine lacks: through apt-get as root or with sudo; otherwise it stops and prints the one
# command that installs it. What the tests need is listed once, in tests/Needs.cmake: the
# configure names what is missing. Arguments go to the configure (e.g. -DCMAKE_BUILD_TYPE=Debug).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# Installs the Debian packages named, or says how to and stops.
install_packages() {
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "tests/run.sh: missing $*, as Debian names them: install them and run it again" >&2
        exit 1
    fi
    local command="apt-get update && apt-get install -y --no-install-recommends $*"
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "tests/run.sh: missing $*; install them as root, then run it again:" >&2
            echo "  su -c '$command'" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "tests/run.sh: installing $*"
    if ! "${as_root[@]}" apt-get update ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "$@"; then
        echo "tests/run.sh: could not install $*; as root: $command" >&2
        exit 1
    fi
}

# The build's own needs first: without them there is no configure to ask.
build_needs=()
command -v cmake >/dev/null 2>&1 || build_needs+=(cmake)
command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || build_needs+=(g++)
command -v make >/dev/null 2>&1 || build_needs+=(make)
if [ ${#build_needs[@]} -gt 0 ]; then
    install_packages "${build_needs[@]}"
fi

# AUTO never fails for a missing test need; it writes down which packages bring the missing ones.
cmake -S . -B "$build" -DD88CUT_BUILD_TESTS=AUTO "$@"
read -r -a test_needs <"$build/tests-missing-packages.txt" || true
if [ ${#test_needs[@]} -gt 0 ]; then
    install_packages "${test_needs[@]}"
fi

cmake -S . -B "$build" -DD88CUT_BUILD_TESTS=ON "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
