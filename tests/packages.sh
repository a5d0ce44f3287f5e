#!/usr/bin/env bash
# The release's packages as a user gets them. Makes them with packaging/release.sh, then checks
# the Debian package's fields and files and has lintian judge it; unpacks it (never installs it
# on this machine) and the .tar.gz into scratch folders and runs what they hold: d88cut cuts the
# sample set byte for byte like the build tree's, d88info prints the version, the man pages
# render without a warning. The Windows .zip: its files, their CR LF line ends, and its programs
# under wine, whose output matches the Linux build's but for the line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
# The narrowest umask: the packages' modes must not depend on it. (Further down, the same tree
# packed again under a group-writable one, as on many desktops, must give the same modes.)
umask 0077

source tests/wine.sh
scratch=$(mktemp -d /tmp/d88cut-packages-XXXXXX)
cleanup() {
    wine_stop
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "packages.sh: $*" >&2
    exit 1
}

packaging/release.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
arch=$(dpkg --print-architecture)
deb=build/d88cut_${version}_${arch}.deb
tgz=$(ls build/d88cut-"$version"-linux-*.tar.gz)
zip=build-win/d88cut-$version-win64.zip
[ -f "$deb" ] || fail "no $deb"
[ -f "$zip" ] || fail "no $zip"

# What the build tree's d88cut makes of the sample set: the reference for every package.
build/d88-sample-set "$scratch/set.d88"
mkdir "$scratch/expected"
(cd "$scratch/expected" && "$root/build/d88cut" ../set.d88 >stdout)
# The set zipped, and in an LZH whose member's name is Shift_JIS.
python3 tests/make_archives.py "$scratch/set.d88" "$scratch"

# The programs are hardened: static position-independent executables (type DYN, no program
# interpreter, nothing needed), their relocations read-only from the start (GNU_RELRO, BIND_NOW).
check_hardened() {
    local name=$1 bin=$2
    for program in "$bin/d88cut" "$bin/d88info"; do
        local header segments dynamic
        header=$(readelf -hW "$program")
        segments=$(readelf -lW "$program")
        dynamic=$(readelf -dW "$program")
        grep -Eq "^ +Type: +DYN " <<<"$header" || fail "$name: $program is not PIE"
        ! grep -q INTERP <<<"$segments" || fail "$name: $program is not static"
        ! grep -q NEEDED <<<"$dynamic" || fail "$name: $program needs a library"
        grep -q GNU_RELRO <<<"$segments" || fail "$name: $program has no RELRO"
        grep -Eq "FLAGS.*BIND_NOW" <<<"$dynamic" || fail "$name: $program binds lazily"
    done
    echo "$name: d88cut and d88info are static PIE with full RELRO"
}

# Runs the d88cut and d88info in BIN and renders the man pages in MAN1 (NAME says which).
check_commands() {
    local name=$1 bin=$2 man1=$3
    local cut=$scratch/$name-cut
    mkdir "$cut"
    (cd "$cut" && "$bin/d88cut" ../set.d88 >stdout)
    for file in DRIVER MUS00 MUS01 MUS02 stdout; do
        cmp "$scratch/expected/$file" "$cut/$file"
    done
    # Archives too, with no libarchive on the system: the programs carry it. (An LZH member's
    # name is read as code page 932.)
    mkdir "$cut/zipped" "$cut/lzh"
    (cd "$cut/zipped" && "$bin/d88cut" ../../set.zip >stdout)
    (cd "$cut/lzh" && "$bin/d88cut" "$root/tests/data/archives/set-lh5.lzh" >stdout)
    for file in DRIVER MUS00 MUS01 MUS02 stdout; do
        cmp "$scratch/expected/$file" "$cut/zipped/$file"
        cmp "$scratch/expected/$file" "$cut/lzh/$file"
    done
    local listed
    listed=$("$bin/d88info" -s "$scratch/sjis.lzh" | head -n 1)
    [ "$listed" = "$scratch/sjis.lzh[セット.d88]: D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), Disk B (disk 1), Disk C (disk 2); Disk A cut in full" ] ||
        fail "$name: d88info names an LZH member as $listed"
    local shown
    # The plain version: a release's programs do not name the commit they were built from.
    shown=$("$bin/d88cut" --version)
    [ "$shown" = "d88cut $version" ] || fail "$name: d88cut --version printed '$shown'"
    shown=$("$bin/d88info" --version)
    [ "$shown" = "d88info (d88cut) $version" ] || fail "$name: d88info --version printed '$shown'"
    for page in d88cut d88info; do
        local warnings
        warnings=$(MANWIDTH=80 man --warnings=w -l "$man1/$page.1.gz" 2>&1 >"$scratch/page")
        [ -z "$warnings" ] || fail "$name: $page.1.gz: $warnings"
        grep -q "d88cut $version" "$scratch/page" || fail "$name: $page(1) does not show $version"
    done
    echo "$name: d88cut cuts the sample set like the build tree's, d88info --version," \
        "the man pages render without a warning"
}

echo "== the build tree's programs, which the packages hold stripped"
check_hardened build build
# _FORTIFY_SOURCE's checked calls; a static program keeps only what it calls.
for program in build/d88cut build/d88info; do
    symbols=$(readelf -sW "$program")
    grep -Eq " __[a-z]+_chk$" <<<"$symbols" || fail "$program: no fortified call"
done
echo "build: d88cut and d88info call the fortified functions"

echo "== Debian package $deb"
info=$(dpkg-deb --info "$deb")
echo "$info"
for field in "Package: d88cut" "Version: $version" "Architecture: $arch" "Section: utils" \
    "Priority: optional" "Maintainer: [^<]+ <[^>]+@[^>]+>" "Description: [a-z].+"; do
    grep -Eqx " $field" <<<"$info" || fail "$deb: no field '$field'"
done
# The second line of the description and on: the extended description.
grep -Eqx "  [A-Za-z].+" <<<"$info" || fail "$deb: no extended description"
# Statically linked: dpkg-shlibdeps finds nothing they need.
! grep -q "^ Depends:" <<<"$info" || fail "$deb: a static build depends on nothing"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | sort -k3)
echo "$contents"
expected_contents=$(sort -k3 <<EOF
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/d88cut
-rwxr-xr-x root/root ./usr/bin/d88info
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/d88cut/
-rw-r--r-- root/root ./usr/share/d88cut/d88info.schema.json
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/d88cut/
-rw-r--r-- root/root ./usr/share/doc/d88cut/README.md
-rw-r--r-- root/root ./usr/share/doc/d88cut/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/d88cut/copyright
drwxr-xr-x root/root ./usr/share/doc/d88cut/docs/
-rw-r--r-- root/root ./usr/share/doc/d88cut/docs/d88info.md
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/d88cut
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/d88cut.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/d88info.1.gz
EOF
)
[ "$contents" = "$expected_contents" ] ||
    fail "$deb holds other files than expected:"$'\n'"$(diff <(echo "$expected_contents") <(echo "$contents"))"

echo "== lintian"
# Not a tag, not even for information (an override no longer used is one); not with
# --show-overrides: it would count the overridden tags (packaging/lintian-overrides).
lintian --fail-on error,warning,info --display-info "$deb"
echo "lintian: no tag"

dpkg-deb -x "$deb" "$scratch/deb"
zcat "$scratch/deb/usr/share/doc/d88cut/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" --show-field Version)
[ "$logged" = "$version" ] || fail "the Debian changelog's newest entry is $logged, not $version"
check_commands deb "$scratch/deb/usr/bin" "$scratch/deb/usr/share/man/man1"
check_hardened deb "$scratch/deb/usr/bin"
# The notices of the libraries linked in.
for library in libarchive13 zlib1g liblzma5 libzstd1 libbz2-1.0 libnettle8; do
    grep -q "^ $library/copyright:" "$scratch/deb/usr/share/doc/d88cut/copyright" ||
        fail "the copyright file has no notice of $library"
done

echo "== a dynamically linked build's package depends on what it links"
cmake -S . -B build-dynamic -DD88CUT_STATIC=OFF -DD88CUT_BUILD_TESTS=OFF >/dev/null
cmake --build build-dynamic -j "$jobs" --target d88cut d88info d88cut_compressed_docs >/dev/null
(cd build-dynamic && cpack -G DEB >/dev/null)
depends=$(dpkg-deb --field build-dynamic/d88cut_"${version}"_"$arch".deb Depends)
echo "Depends: $depends"
[[ $depends == *libc6* && $depends == *libstdc++6* ]] ||
    fail "the dynamically linked package does not depend on libc6 and libstdc++6"

echo "== archive $tgz"
top=$(basename "$tgz" .tar.gz)
tops=$(tar -tzf "$tgz" | cut -d/ -f1 | sort -u)
[ "$tops" = "$top" ] || fail "$tgz: everything must be under $top/, not: $tops"
# The Debian package's modes, file for file, as the archive lists them (not as unpacked, which
# the umask of whoever unpacks it may narrow).
tgz_modes() { tar -tvzf "$1" | awk '{ sub("/$", "", $6); print $1, $6 }' | sort -k2; }
expected_tgz=$(grep -v lintian <<<"$expected_contents" |
    awk '$3 != "./usr/" { sub("^\\./usr/", "'"$top"'/", $3); sub("/$", "", $3); print $1, $3 }' |
    sort -k2)
[ "$(tgz_modes "$tgz")" = "$expected_tgz" ] ||
    fail "$tgz lists other modes than expected:"$'\n'"$(diff <(echo "$expected_tgz") <(tgz_modes "$tgz"))"
# Every entry root's, whoever made it: the install unpacks it as root over /usr/local, where an
# entry of the builder's would give them /usr/local/bin.
tgz_owners() { tar --numeric-owner -tvzf "$1" | awk '{ print $2 }' | sort -u; }
[ "$(tgz_owners "$tgz")" = "0/0" ] || fail "$tgz: entries owned by $(tgz_owners "$tgz" | xargs)"

echo "== the same packages made under umask 002"
(umask 0002 && cd build && cpack -G "DEB;TGZ" -B "$scratch/umask002" >/dev/null)
diff <(dpkg-deb --contents "$deb" | awk '{ print $1, $6 }') \
    <(dpkg-deb --contents "$scratch/umask002/$(basename "$deb")" | awk '{ print $1, $6 }') ||
    fail "the Debian package's modes depend on the umask"
diff <(tgz_modes "$tgz") <(tgz_modes "$scratch/umask002/$(basename "$tgz")") ||
    fail "the archive's modes depend on the umask"
echo "umask 077 and 002: the same modes"

echo "== the archive made by an unprivileged user"
if [ "$(id -u)" -eq 0 ]; then
    # A copy of the sources of the user nobody's, configured, built and packed by that user.
    chmod 0711 "$scratch"
    mkdir "$scratch/nobody"
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$scratch/nobody"
    chown -R nobody "$scratch/nobody"
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$scratch/nobody" \
        bash -c "cd '$scratch/nobody' && cmake -S . -B build -DD88CUT_BUILD_TESTS=OFF &&
            cmake --build build -j $jobs --target d88cut d88info d88cut_compressed_docs &&
            cd build && cpack -G TGZ" >/dev/null
    unprivileged=$scratch/nobody/build/$(basename "$tgz")
    [ "$(tgz_owners "$unprivileged")" = "0/0" ] ||
        fail "made by nobody, $tgz has entries owned by $(tgz_owners "$unprivileged" | xargs)"
    diff <(tgz_modes "$tgz") <(tgz_modes "$unprivileged") || fail "the archive's modes depend on its maker"
    echo "made by nobody: every entry 0/0, the same modes"

    # The README's install keeps the prefix's directories as they were, even from an archive whose
    # entries are another user's and writable by all (as an older one's could be).
    mkdir -p "$scratch/prefix/bin" "$scratch/prefix/share/man"
    chmod 0755 "$scratch/prefix" "$scratch/prefix/bin" "$scratch/prefix/share" "$scratch/prefix/share/man"
    mkdir "$scratch/foreign"
    tar -xpzf "$tgz" -C "$scratch/foreign"
    tar --numeric-owner --owner=65534 --group=65534 --mode=a+w -C "$scratch/foreign" \
        -czf "$scratch/foreign.tar.gz" "$top"
    tar --no-same-owner --no-overwrite-dir -xzf "$scratch/foreign.tar.gz" -C "$scratch/prefix" \
        --strip-components=1
    for dir in . bin share share/man; do
        shown=$(stat -c '%u:%g %a' "$scratch/prefix/$dir")
        [ "$shown" = "0:0 755" ] || fail "the README's install made the prefix's $dir $shown"
    done
    others=$(find "$scratch/prefix" ! -uid 0)
    [ -z "$others" ] || fail "the README's install left files of another user's: $others"
    echo "the README's install: the prefix's directories kept, every file root's"
else
    echo "made by $(id -un): every entry 0/0 (checked above)"
fi

mkdir "$scratch/tgz"
tar -xpzf "$tgz" -C "$scratch/tgz"
# The Debian package's tree without its lintian overrides, file for file, mode for mode.
tree_of() { (cd "$1" && find . -mindepth 1 ! -path './share/lintian*' -printf '%M %p\n' | sort -k2); }
diff <(tree_of "$scratch/deb/usr") <(tree_of "$scratch/tgz/$top") ||
    fail "$tgz does not hold the Debian package's tree"
(cd "$scratch/tgz/$top" && find . -type f) | while read -r file; do
    cmp "$scratch/deb/usr/$file" "$scratch/tgz/$top/$file"
done
check_commands tgz "$scratch/tgz/$top/bin" "$scratch/tgz/$top/share/man/man1"
check_hardened tgz "$scratch/tgz/$top/bin"

echo "== Windows archive $zip"
wtop=d88cut-$version-win64
listing=$(unzip -Z1 "$zip" | sort)
expected_listing=$(printf '%s\n' "$wtop/LICENSE.txt" "$wtop/README.txt" "$wtop/THIRD-PARTY.txt" \
    "$wtop/d88cut.exe" "$wtop/d88info.exe" "$wtop/d88info.schema.json" | sort)
[ "$listing" = "$expected_listing" ] || fail "$zip holds: $listing"
unzip -q "$zip" -d "$scratch/zip"
win=$scratch/zip/$wtop
for text in README.txt LICENSE.txt THIRD-PARTY.txt; do
    # Every line, the last one too, ends with CR LF.
    if LC_ALL=C grep -qv $'\r$' "$win/$text" || [ "$(tail -c 2 "$win/$text" | od -An -tx1)" != " 0d 0a" ]; then
        fail "$zip: $text has a line that does not end with CR LF"
    fi
done
for library in libarchive xz zlib; do
    grep -q "^==== $library"$'\r' "$win/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt has no $library"
done
grep -qF '    d88cut.exe C:\path\to\image.d88'$'\r' "$win/README.txt" ||
    fail "README.txt does not show the command line"
cmp <(tr -d '\r' <"$win/LICENSE.txt") LICENSE

wine_start
mkdir "$scratch/zip-cut"
(cd "$scratch/zip-cut" && wine "$win/d88cut.exe" ../set.d88 </dev/null >stdout)
for file in DRIVER MUS00 MUS01 MUS02; do
    cmp "$scratch/expected/$file" "$scratch/zip-cut/$file"
done
cmp <(sed 's/$/\r/' "$scratch/expected/stdout") "$scratch/zip-cut/stdout"
shown=$(wine "$win/d88info.exe" --version </dev/null)
[ "$shown" = "d88info (d88cut) $version"$'\r' ] || fail "d88info.exe --version printed '$shown'"
# The same report as the Linux build's, each line ended with CR LF.
cd tests/data
for args in HuBASIC_Format_2D.d88 "--tracks CPM_Format_2D_turboCPM_X1turbo.d88"; do
    # shellcheck disable=SC2086 # the options and the image are separate words
    cmp <("$root/build/d88info" $args | sed 's/$/\r/') <(wine "$win/d88info.exe" $args </dev/null)
done
cd "$root"
echo "zip: d88cut.exe cuts the sample set like the Linux build, d88info.exe reports like it" \
    "with CR LF line ends, the text files end their lines with CR LF"
