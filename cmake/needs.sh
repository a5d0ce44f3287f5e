#!/usr/bin/env bash
# Installs what the build needs and this machine lacks, through apt-get as root or with sudo;
# otherwise it stops and prints the one command that installs it. With no arguments: the
# compiler, cmake, make, and libarchive with its codecs (cmake/Archive.cmake lists them); with
# arguments, the Debian packages named (tests/run.sh gives it what the tests need).
set -euo pipefail
cd "$(dirname "$0")/.."

install_packages() {
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "cmake/needs.sh: missing $*, as Debian names them: install them and run it again" >&2
        exit 1
    fi
    local command="apt-get update && apt-get install -y --no-install-recommends $*"
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "cmake/needs.sh: missing $*; install them as root, then run it again:" >&2
            echo "  su -c '$command'" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "cmake/needs.sh: installing $*"
    if ! "${as_root[@]}" apt-get update ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "$@"; then
        echo "cmake/needs.sh: could not install $*; as root: $command" >&2
        exit 1
    fi
}

if [ $# -gt 0 ]; then
    install_packages "$@"
    exit 0
fi

needs=()
command -v cmake >/dev/null 2>&1 || needs+=(cmake)
command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || needs+=(g++)
command -v make >/dev/null 2>&1 || needs+=(make)
# The libraries, as the build's one list names them.
read -r -a libraries < <(sed -n 's/^set(d88cut_archive_packages \(.*\))$/\1/p' cmake/Archive.cmake)
if command -v dpkg-query >/dev/null 2>&1; then
    for package in "${libraries[@]}"; do
        dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
            needs+=("$package")
    done
fi
if [ ${#needs[@]} -gt 0 ]; then
    install_packages "${needs[@]}"
fi
