#!/usr/bin/env bash
# The whole test suite for other Linux targets, built with Debian's cross compilers and
# GoogleTest from /usr/src/googletest: s390x (big-endian, 64-bit) and armhf (32-bit ARM) under
# qemu-user, i686 (32-bit) natively, as an x86-64 kernel runs it (qemu-i386 hangs in the child of
# a fork in a dynamically linked program, so it is no way to run the i686 tests). Each target's
# build tree is build-TARGET; several targets are built and tested at once, each target's output
# shown when it is done. Fails when any build or test fails.
#
# Usage: tests/cross.sh TARGET...   (TARGET: s390x, i686, armhf)
# As root (CI) it installs the cross compilers and qemu-user it lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: tests/cross.sh s390x|i686|armhf..." >&2
    exit 2
}
toolchain() {
    case $1 in
    s390x) echo s390x-linux-gnu ;;
    i686) echo i686-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    *) usage ;;
    esac
}
[ $# -gt 0 ] || usage
for target in "$@"; do
    toolchain "$target" >/dev/null
done

needed=(cmake make googletest nlohmann-json3-dev)
for target in "$@"; do
    needed+=("g++-$(toolchain "$target")")
    [ "$target" = i686 ] || needed+=(qemu-user-static)
done
missing=()
for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "tests/cross.sh: install ${missing[*]}" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# One target: configure, build, run every test. The end-to-end tests start the tools through
# the build's own emulator (tests/ToolRunner.h); a test that hangs under it fails instead of
# holding up the run.
one() {
    local target=$1 jobs=$2 toolchain=()
    # Only a new build tree takes a toolchain file.
    [ -f "build-$target/CMakeCache.txt" ] ||
        toolchain=(--toolchain "cmake/$(toolchain "$target").cmake")
    cmake -S . -B "build-$target" "${toolchain[@]}" -DD88CUT_BUILD_TESTS=ON
    cmake --build "build-$target" -j "$jobs"
    ctest --test-dir "build-$target" --output-on-failure -j "$jobs" --timeout 600
}

if [ $# -eq 1 ]; then
    one "$1" "$(nproc)"
    exit
fi
logs=$(mktemp -d /tmp/d88cut-cross-XXXXXX)
trap 'rm -rf "$logs"' EXIT
targets=("$@")
jobs=$(($(nproc) / ${#targets[@]} + 1))
pids=()
for target in "${targets[@]}"; do
    one "$target" "$jobs" >"$logs/$target" 2>&1 &
    pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    echo "== ${targets[$i]}"
    cat "$logs/${targets[$i]}"
    [ "$status" = 0 ] || failed+=("${targets[$i]}")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "tests/cross.sh: failed for ${failed[*]}" >&2
    exit 1
fi
