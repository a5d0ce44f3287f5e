#!/usr/bin/env bash
# Fetches Debian source packages into DIR with `apt-get source`, through a private apt state made
# from this machine's own apt sources (each `deb` entry of the Debian archive as a `deb-src`
# entry), so that the system's apt configuration is left as it is and no root is needed. A
# source package already unpacked in DIR is not fetched again. apt checks each download against
# the archive's signed index, as it checks binary packages.
# Usage: cmake/debian-source.sh DIR PACKAGE...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: cmake/debian-source.sh DIR PACKAGE..." >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
state=$dir/apt
mkdir -p "$state/lists/partial" "$state/sources.list.d"

# deb-src entries for the deb entries of this machine's sources, in both of apt's formats.
{
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
    done
} >"$state/sources.list.d/src.list"
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Each stanza of Types: deb gets Types: deb-src; other stanzas are left out.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        "$file" >"$state/sources.list.d/$(basename "$file")"
done

apt_private=(-o "Dir::State::Lists=$state/lists" -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$state/sources.list.d" -o "Dir::Cache=$state/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
mkdir -p "$state/cache/archives/partial"

missing=()
for package in "$@"; do
    compgen -G "$dir/$package-[0-9]*/debian" >/dev/null || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0
if ! compgen -G "$state/lists/*Sources*" >/dev/null; then
    apt-get "${apt_private[@]}" update >"$state/update.log" 2>&1 ||
        { cat "$state/update.log" >&2; exit 1; }
fi
cd "$dir"
for package in "${missing[@]}"; do
    apt-get "${apt_private[@]}" source --only-source "$package" >"$state/source-$package.log" 2>&1 ||
        { cat "$state/source-$package.log" >&2; exit 1; }
done
