#!/bin/sh
# Writes the Debian package's changelog and copyright into DIR, made from the project's own
# CHANGELOG.md and LICENSE so that neither is kept twice (run by the build):
#     packaging/debian-docs.sh CHANGELOG.md LICENSE "Name <address>" DIR [NOTICE...]
# Each NOTICE is the copyright file of a library the programs carry linked in (libarchive and
# its codecs), given whole in the copyright's header paragraph as its Comment.
# Each release section "## VERSION (YYYY-MM-DD)" becomes an entry, its "- " items "  * " items
# with their continuation lines under them; an "## Unreleased" section above the releases is left
# out until it gets a version. The copyright is Debian's machine-readable format: the MIT
# licence's "Copyright (c)" line gives the holder, its text from "Permission" on the licence.
set -eu
changelog=$1 license=$2 maintainer=$3 dir=$4
shift 4
mkdir -p "$dir"

awk -v maintainer="$maintainer" '
function fail(why) {
    printf "%s:%d: %s: %s\n", FILENAME, FNR, why, $0 >"/dev/stderr"
    failed = 1
    exit 1
}
function trailer() {
    if (version != "") printf "\n -- %s  %s\n", maintainer, date
}
/^## Unreleased$/ && version == "" { next }
/^## / {
    if ($0 !~ /^## [0-9A-Za-z.~+-]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)
        fail("a release heading must read \"## VERSION (YYYY-MM-DD)\"")
    if (version != "") { trailer(); print "" }
    version = $2
    day = substr($3, 2, 10)
    # RFC 2822 as Debian wants it; BSD date has no -d, but -j -f.
    command = "LC_ALL=C date -u -R -d " day " 2>/dev/null || LC_ALL=C date -u -j -f %Y-%m-%d " \
        day " \"+%a, %d %b %Y 00:00:00 +0000\""
    if ((command | getline date) <= 0) fail("no date for " day)
    close(command)
    printf "d88cut (%s) unstable; urgency=medium\n\n", version
    next
}
# The introduction, the unreleased changes and the blank lines between items.
version == "" || $0 == "" { next }
/^- / { print "  * " substr($0, 3); next }
/^  +/ { sub(/^ +/, ""); print "    " $0; next }
{ fail("a release holds \"- \" items and their indented continuations only") }
END {
    if (failed) exit 1
    if (version == "") {
        print FILENAME ": no release section \"## VERSION (YYYY-MM-DD)\"" >"/dev/stderr"
        exit 1
    }
    trailer()
}' "$changelog" >"$dir/changelog.new"

# The libraries' notices as one Comment field: each file after a line naming it, every line
# indented, blank lines as " .".
notices() {
    [ $# -gt 0 ] || return 0
    printf 'Comment: d88cut and d88info carry these libraries linked in, each under its own\n'
    printf ' licence, as its copyright file below says.\n'
    for notice in "$@"; do
        printf ' .\n %s:\n .\n' "$(basename "$(dirname "$notice")")/$(basename "$notice")"
        sed 's/^[[:space:]]*$/./; s/^/ /' "$notice"
    done
}

awk '
/^Copyright \(c\) / && holder == "" { holder = substr($0, 15) }
/^Permission is hereby granted/ { text = 1 }
text { body = body ($0 == "" ? " ." : " " $0) "\n" }
END {
    if (holder == "" || !text) {
        print FILENAME ": not the MIT licence with its \"Copyright (c)\" line" >"/dev/stderr"
        exit 1
    }
    print "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    print "Upstream-Name: d88cut"
    printf "%s", notices
    print ""
    print "Files: *\nCopyright: " holder "\nLicense: Expat"
    printf "%s", body
}' notices="$(notices "$@")" "$license" >"$dir/copyright.new"
# Only whole files: a failed run leaves nothing the build would take as made.
mv "$dir/changelog.new" "$dir/changelog"
mv "$dir/copyright.new" "$dir/copyright"
