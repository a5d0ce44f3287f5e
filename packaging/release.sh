#!/usr/bin/env bash
# Makes a release's three packages and prints where they are: the Debian package and the .tar.gz
# from the Linux build tree build/, the Windows .zip from the MinGW-w64 cross build build-win/.
# Arguments go to both configurations, e.g. -DD88CUT_MAINTAINER="Name <address>".
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# A release is an optimised, static, uninstrumented build, whatever the trees were set up for,
# and its programs and man pages show the plain version, without the commit.
release=(-DCMAKE_BUILD_TYPE=Release -DD88CUT_STATIC=ON -DD88CUT_SANITIZE=OFF -DD88CUT_FUZZ=OFF
    -DD88CUT_RELEASE=ON)

cmake -S . -B build "${release[@]}" "$@"
# The toolchain counts only when the tree is new: no warning for it on later runs.
cmake -S . -B build-win --no-warn-unused-cli --toolchain cmake/mingw-w64-x86_64.cmake "${release[@]}" "$@"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
newest=$(sed -n 's/^## \([^ ]*\) (.*/\1/p' CHANGELOG.md | head -n 1)
if [ "$version" != "$newest" ]; then
    echo "release.sh: the version is $version, CHANGELOG.md's newest release is $newest" >&2
    exit 1
fi

# Only this run's packages are left to be found.
rm -f build/d88cut_*.deb build/d88cut-*.tar.gz build-win/d88cut-*.zip
cmake --build build -j "$jobs" --target package
cmake --build build-win -j "$jobs" --target package

echo "== packages of d88cut $version"
ls -1 "$PWD"/build/d88cut_*.deb "$PWD"/build/d88cut-*.tar.gz "$PWD"/build-win/d88cut-*.zip
