#!/usr/bin/env bash
# The Windows leg: cross-builds d88cut.exe, d88info.exe and the unit tests with MinGW-w64, runs
# the unit tests under wine, runs the end-to-end tests (the Linux-side driver) against d88cut.exe
# under wine, checks that the Windows and Linux builds cut byte-identical files, and then tries
# the programs as a Windows user meets them, in wine's default locale (code pages 1252 and 437):
# paths outside the code page, a console (wine inside tmux), redirected output, archives of each
# format, a long path, a full disk and output files that may not be replaced.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake -DD88CUT_BUILD_TESTS=ON
cmake --build build-win -j "$jobs"
cmake -S . -B build -DD88CUT_BUILD_TESTS=ON
cmake --build build -j "$jobs" --target d88cut d88info d88-sample-set d88cut_e2e_tests d88cut-bench

source tests/wine.sh
scratch=$(mktemp -d /tmp/d88cut-win-XXXXXX)
cleanup() {
    wine_stop
    if [ -n "${console_socket:-}" ]; then
        tmux -S "$console_socket" kill-server 2>/dev/null || true
    fi
    if [ -n "${full_disk:-}" ]; then
        umount "$full_disk" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
wine_start

echo "== unit tests under wine"
# A test that hangs under wine fails instead of holding up the run.
ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 300

echo "== end-to-end tests of d88cut.exe under wine"
D88CUT_EXE="$PWD/build-win/d88cut.exe" D88CUT_EMULATOR=wine D88CUT_EMULATED_PLATFORM=windows D88CUT_CRLF=1 build/d88cut_e2e_tests

echo "== Windows and Linux builds cut the same bytes"
build/d88-sample-set "$scratch/set.d88"
mkdir "$scratch/linux" "$scratch/windows"
root=$PWD
(cd "$scratch/linux" && "$root/build/d88cut" ../set.d88 >../linux.out)
(cd "$scratch/windows" && wine "$root/build-win/d88cut.exe" ../set.d88 </dev/null >/dev/null)
for name in DRIVER MUS00 MUS01 MUS02; do
    cmp "$scratch/linux/$name" "$scratch/windows/$name"
done
echo "DRIVER MUS00 MUS01 MUS02: identical"

# --- As a Windows user meets the programs ---------------------------------------------------------
# Each check says what it found; the first failure does not hide the others.
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The Linux build's text with the Windows line end, the bytes a redirected stream must get.
crlf() {
    sed 's/$/\r/' "$@"
}
same_bytes() { # what expected actual
    if ! cmp -s "$2" "$3"; then
        fail "$1: the bytes differ from the Linux build's"
        diff <(od -c "$2") <(od -c "$3") | head -n 8 || true
    fi
}
win_cut="$root/build-win/d88cut.exe"
win_info="$root/build-win/d88info.exe"
crlf "$scratch/linux.out" >"$scratch/expected.out"

# Runs d88cut.exe in a fresh folder holding the image at `path` (a Windows path, relative) and
# checks the cut: status 0, nothing on standard error, the Linux build's messages, its files.
# d88info.exe must name the path exactly, in its text and its JSON. Extra words before the
# path: the environment of the runs (a locale).
cut_and_name() {
    local what=$1 path=$2
    shift 2
    local failures_before=$failures
    local dir
    dir=$(mktemp -d "$scratch/case-XXXXXX")
    local unix_path=${path//\\//}
    mkdir -p "$dir/$(dirname "$unix_path")"
    cp "$scratch/set.d88" "$dir/$unix_path"
    # A different image at the name a best-fit mapping would make of it.
    printf 'not the set' >"$dir/cafe.d88"
    local status=0
    (cd "$dir" && env "$@" wine "$win_cut" "$path" </dev/null >"$dir/out" 2>"$dir/err") ||
        status=$?
    [ "$status" = 0 ] || fail "$what: d88cut.exe ended with status $status"
    [ ! -s "$dir/err" ] || fail "$what: d88cut.exe said: $(cat "$dir/err")"
    same_bytes "$what: d88cut.exe's messages" "$scratch/expected.out" "$dir/out"
    for name in DRIVER MUS00 MUS01 MUS02; do
        cmp -s "$scratch/linux/$name" "$dir/$name" || fail "$what: $name is not the Linux build's"
    done
    (cd "$dir" && env "$@" wine "$win_info" "$path" </dev/null >"$dir/text") ||
        fail "$what: d88info.exe failed"
    [ "$(head -n 1 "$dir/text")" = "image: $path"$'\r' ] ||
        fail "$what: d88info.exe's text names $(head -n 1 "$dir/text" | od -c | head -n 3)"
    (cd "$dir" && env "$@" wine "$win_info" --json "$path" </dev/null >"$dir/json") ||
        fail "$what: d88info.exe --json failed"
    python3 -c 'import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
sys.exit(report["image"] != sys.argv[2] or report["disk_count"] != 3)' "$dir/json" "$path" ||
        fail "$what: d88info.exe's JSON does not name the image exactly: $(head -n 2 "$dir/json")"
    [ "$failures" != "$failures_before" ] || echo "$what: cut, named exactly"
}

echo "== paths outside the code page, in wine's default locale"
cut_and_name "a Japanese path" 'ディスク 集\セット.d88'
cut_and_name "a path outside every code page" '😀 𠮷.d88'
# Past 260 characters (MAX_PATH) with the folder the run is in: three folders of 80 characters.
long=$(printf '長%.0s' {1..80})
cut_and_name "a long path" "$long\\$long\\$long\\set.d88"

echo "== paths under code page 932"
# wine takes its locale from LC_ALL: a Japanese one has the ANSI code page 932. The C library
# must know the locale too, or wine reads the command line as ASCII: it is compiled here (the
# definitions come with the C library) rather than installed.
japanese=(LOCPATH="$scratch/locales" LC_ALL=ja_JP.UTF-8)
mkdir "$scratch/locales"
localedef -i ja_JP -f UTF-8 "$scratch/locales/ja_JP.UTF-8" >/dev/null 2>&1 || true
# cmd answers in Japanese instead of "Active code page" when wine took the locale.
if [ "$(env "${japanese[@]}" locale charmap 2>/dev/null)" = UTF-8 ] &&
    ! env "${japanese[@]}" wine cmd /c chcp </dev/null 2>/dev/null | grep -qa "Active code page"; then
    cut_and_name "café.d88 (no best fit to cafe.d88)" 'café.d88' "${japanese[@]}"
    cut_and_name "a Japanese path" 'ディスク 集\セット.d88' "${japanese[@]}"
    cut_and_name "a path outside every code page" '😀 𠮷.d88' "${japanese[@]}"
else
    fail "wine does not take a code page 932 locale (LC_ALL=ja_JP.UTF-8)"
fi

echo "== redirected output: the Linux build's bytes with CR LF"
(cd "$scratch" && "$root/build/d88info" set.d88 | crlf >expected-info.txt &&
    "$root/build/d88info" --json set.d88 | crlf >expected-info.json &&
    { "$root/build/d88cut" missing.d88 2>&1 || true; } | crlf >expected-missing.err)
mkdir "$scratch/piped"
(cd "$scratch/piped" && wine "$win_cut" ../set.d88 </dev/null | cat >../piped.out)
same_bytes "d88cut.exe into a pipe" "$scratch/expected.out" "$scratch/piped.out"
(cd "$scratch" && { wine "$win_cut" missing.d88 </dev/null 2>win-missing.err || true; })
same_bytes "d88cut.exe's open failure" "$scratch/expected-missing.err" "$scratch/win-missing.err"
(cd "$scratch" && wine "$win_info" set.d88 </dev/null >win-info.txt)
same_bytes "d88info.exe's text" "$scratch/expected-info.txt" "$scratch/win-info.txt"
(cd "$scratch" && wine "$win_info" --json set.d88 </dev/null | cat >win-info.json)
same_bytes "d88info.exe's JSON" "$scratch/expected-info.json" "$scratch/win-info.json"

echo "== archives: d88cut.exe and d88info.exe read them as the Linux build does"
# The set zipped, split into one member a disk, in 7z, LZH (-lh5-, and -lh0- with a Shift_JIS
# name: tests/make_archives.py) and gzip; d88cut.exe must cut the Linux build's files from
# each, d88info.exe -s name every member as the Linux build does.
mkdir "$scratch/archives"
python3 tests/make_archives.py "$scratch/set.d88" "$scratch/archives"
(cd "$scratch/archives" && cp "$root/tests/data/archives/set-lh5.lzh" set.lzh &&
    bsdtar --format 7zip -cf set.7z -C .. set.d88)
for archive in set.zip split.zip set.7z set.lzh sjis.lzh set.d88.gz; do
    dir=$scratch/archives/cut-${archive//./-}
    mkdir "$dir"
    status=0
    (cd "$dir" && wine "$win_cut" "../$archive" </dev/null >out 2>err) || status=$?
    [ "$status" = 0 ] || fail "$archive: d88cut.exe ended with status $status: $(cat "$dir/err")"
    same_bytes "$archive: d88cut.exe's messages" "$scratch/expected.out" "$dir/out"
    for name in DRIVER MUS00 MUS01 MUS02; do
        cmp -s "$scratch/linux/$name" "$dir/$name" || fail "$archive: $name is not the Linux build's"
    done
done
# Status 8 for both: set.zip's readme is not a D88 image.
archives=(set.zip split.zip set.7z set.lzh sjis.lzh set.d88.gz)
status=0
(cd "$scratch/archives" && "$root/build/d88info" -s "${archives[@]}" >linux-summary.txt) ||
    status=$?
[ "$status" = 8 ] || fail "d88info -s on the archives ended with status $status"
crlf "$scratch/archives/linux-summary.txt" >"$scratch/archives/expected-summary.txt"
status=0
(cd "$scratch/archives" && wine "$win_info" -s "${archives[@]}" </dev/null >summary.txt) ||
    status=$?
[ "$status" = 8 ] || fail "d88info.exe -s on the archives ended with status $status"
same_bytes "d88info.exe -s on the archives" "$scratch/archives/expected-summary.txt" \
    "$scratch/archives/summary.txt"
grep -q "sjis.lzh\[セット.d88\]: D88 image" "$scratch/archives/summary.txt" ||
    fail "d88info.exe does not name the Shift_JIS member: $(grep sjis "$scratch/archives/summary.txt")"
echo "archives: cut and named as the Linux build does"

echo "== a folder's entries opened by the names the walk found, joined with \\"
# Names the Win32 layer would take as devices (aux, CON, nul) or trim (a trailing dot or space)
# are listed by the walk and must open as the files they are, through their \\?\ full paths.
mkdir -p "$scratch/walk/sub/フォルダ"
for name in aux.d88 CON.d88 nul.d88 'trail.' 'space ' plain.d88; do
    cp "$scratch/set.d88" "$scratch/walk/sub/$name"
done
cp "$scratch/set.d88" "$scratch/walk/sub/フォルダ/セット.d88"
set_line=': D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), Disk B (disk 1), Disk C (disk 2); Disk A cut in full'
for name in 'CON.d88' 'aux.d88' 'nul.d88' 'plain.d88' 'space ' 'trail.' 'フォルダ\セット.d88'; do
    printf 'sub\\%s%s\r\n' "$name" "$set_line"
done >"$scratch/walk.expected"
printf 'total: 7 images: 7 D88 images (7 with Disk A, 0 of them not cut in full), 0 not D88 images, 0 not opened, 0 not followed, 0 not read\r\n' \
    >>"$scratch/walk.expected"
status=0
(cd "$scratch/walk" && wine "$win_info" -sr sub </dev/null >../walk.out 2>../walk.err) || status=$?
[ "$status" = 0 ] || fail "d88info.exe -sr ended with status $status: $(cat "$scratch/walk.err")"
same_bytes "d88info.exe -sr over device-like names" "$scratch/walk.expected" "$scratch/walk.out"
(cd "$scratch/walk" && wine "$win_info" -r 'sub\フォルダ' </dev/null >../walk-sub.out) ||
    fail "d88info.exe -r 'sub\\フォルダ' failed"
[ "$(head -n 1 "$scratch/walk-sub.out")" = 'image: sub\フォルダ\セット.d88'$'\r' ] ||
    fail "d88info.exe -r joins names otherwise: $(head -n 1 "$scratch/walk-sub.out")"

echo "== d88cut.exe -C writes into the folder it names"
mkdir -p "$scratch/into/out"
(cd "$scratch/into" && wine "$win_cut" -C out ../set.d88 </dev/null >/dev/null 2>../into.err) ||
    fail "d88cut.exe -C out failed: $(cat "$scratch/into.err")"
for name in DRIVER MUS00 MUS01 MUS02; do
    cmp -s "$scratch/linux/$name" "$scratch/into/out/$name" || fail "-C out: $name is not the Linux build's"
done
[ "$(ls "$scratch/into")" = out ] || fail "-C out wrote beside the folder: $(ls "$scratch/into")"

echo "== /? asks for the help, which points to the files beside the programs"
# Windows has no man page: the help names what the zip holds beside each program instead.
help_says() { # program argument text...
    local program=$1 argument=$2
    shift 2
    local out status=0
    out=$(cd "$scratch" && wine "$program" "$argument" </dev/null 2>&1) || status=$?
    [ "$status" = 0 ] || fail "$(basename "$program") $argument ended with status $status"
    for text in "$@"; do
        grep -qF -- "$text" <<<"$out" || fail "$(basename "$program") $argument does not say: $text"
    done
    ! grep -q "man d88" <<<"$out" || fail "$(basename "$program") $argument points to a man page"
}
help_says "$win_cut" "/?" "Usage: d88cut [d88file]" "More: README.txt, beside d88cut.exe"
help_says "$win_cut" "--help" "  -h, --help, /?  show this text"
help_says "$win_info" "/?" "Usage: d88info" "d88info.schema.json, beside d88info.exe"
help_says "$win_info" "--help" "  -h, --help, /?   show this text"

echo "== output files that may not be replaced"
# As on POSIX, what a plain create would refuse is refused before a temporary file is made.
mkdir "$scratch/refused"
printf 'old DRIVER' >"$scratch/refused/DRIVER"
chmod a-w "$scratch/refused/DRIVER"
mkdir "$scratch/refused/MUS00"
(cd "$scratch/refused" && wine "$win_cut" ../set.d88 </dev/null >/dev/null 2>../refused.err) ||
    fail "d88cut.exe failed beside a read-only DRIVER"
printf 'd88cut: cannot create %s\r\n' "DRIVER: Permission denied" "MUS00: Is a directory" \
    >"$scratch/refused.expected"
same_bytes "the refusals" "$scratch/refused.expected" "$scratch/refused.err"
[ "$(cat "$scratch/refused/DRIVER")" = "old DRIVER" ] || fail "the read-only DRIVER was replaced"
[ -d "$scratch/refused/MUS00" ] || fail "the directory MUS00 was replaced"
cmp -s "$scratch/linux/MUS01" "$scratch/refused/MUS01" || fail "MUS01 was not cut beside them"
[ -z "$(find "$scratch/refused" -name '*.d88cut-*')" ] || fail "a temporary file was left"

echo "== a full disk"
# A small tmpfs holding the earlier files, filled to the last block: every write fails, is
# reported, and the earlier files stay as they were.
full_disk="$scratch/full"
mkdir "$full_disk"
if mount -t tmpfs -o size=64k,mode=0777 d88cut-full "$full_disk" 2>/dev/null; then
    for name in DRIVER MUS00 MUS01 MUS02; do
        printf 'old %s' "$name" >"$full_disk/$name"
    done
    dd if=/dev/zero of="$full_disk/filler" bs=4096 2>/dev/null || true
    (cd "$full_disk" && wine "$win_cut" ../set.d88 </dev/null >/dev/null 2>../full.err) ||
        fail "d88cut.exe failed on a full disk"
    for name in DRIVER MUS00 MUS01 MUS02; do
        printf 'd88cut: cannot write %s: No space left on device\r\n' "$name"
    done >"$scratch/full.expected"
    same_bytes "the full disk's reports" "$scratch/full.expected" "$scratch/full.err"
    for name in DRIVER MUS00 MUS01 MUS02; do
        [ "$(cat "$full_disk/$name")" = "old $name" ] || fail "$name on the full disk was replaced"
    done
    [ -z "$(find "$full_disk" -name '*.d88cut-*')" ] || fail "a temporary file was left"
    umount "$full_disk"
else
    fail "cannot mount a small tmpfs for the full disk (run as root, as CI does)"
fi
full_disk=""

echo "== an image cut short and restored while it is read: no read faults"
# A Linux process may cut short a file wine has mapped, which Windows itself refuses; a page of the
# view past the new end then faults where it is copied. The copy is guarded, and every run of
# d88info.exe --check ends with its status (its bits: 2 for the layout's anomalies, 1 after a
# read that failed, 8 for a header cut off), never an unhandled page fault, which wine says on
# standard error (its exit code, 0xC0000005, leaves 5, a status of the program's own). Unguarded,
# about one run in a hundred faulted.
# The woven layout: its reads reach every part of the file.
build/d88cut-bench --write-layout "$scratch/race.d88" woven
python3 - "$scratch/race.d88" 30 <<'PY' &
import os, sys, time
path, seconds = sys.argv[1], float(sys.argv[2])
data = open(path, "rb").read()
end = time.time() + seconds
while time.time() < end:
    fd = os.open(path, os.O_WRONLY)
    os.ftruncate(fd, 1 << 20)
    os.pwrite(fd, data[1 << 20:], 1 << 20)
    os.close(fd)
PY
cutter=$!
runs=0
faults=0
deadline=$((SECONDS + 25))
while [ "$SECONDS" -lt "$deadline" ]; do
    status=0
    wine build-win/d88info.exe --check "$scratch/race.d88" >/dev/null 2>"$scratch/race.err" ||
        status=$?
    runs=$((runs + 1))
    if [ "$status" -gt 15 ] || grep -q "page fault" "$scratch/race.err"; then
        faults=$((faults + 1))
    fi
done
wait "$cutter" || true
echo "$runs runs, $faults faults"
[ "$faults" = 0 ] || fail "d88info.exe --check faulted $faults times in $runs runs on an image cut short"

echo "== a console: what the user sees (wine in a terminal, inside tmux)"
# wine gives a program started from a terminal a real console; tmux shows what it displays. The
# console's code page is 437, which holds no Japanese. (wine's console shows a character outside
# the basic plane as two unknown ones, so the path outside every code page is not looked at here.)
console_dir=$(mktemp -d "$scratch/console-XXXXXX")
mkdir "$console_dir/ディスク 集"
cp "$scratch/set.d88" "$console_dir/ディスク 集/セット.d88"
# A folder in MUS00's place: a console is told of the file not written, and counts.
mkdir "$console_dir/MUS00"
cat >"$console_dir/run.sh" <<EOF
cd "$console_dir" || exit 1
wine "$win_cut" 'ディスク 集\\セット.d88'
wine "$win_cut" missing.d88
wine "$win_info" 'ディスク 集\\セット.d88'
wine "$win_info" --json 'ディスク 集\\セット.d88'
touch done
sleep 600
EOF
# A socket of its own in the scratch folder, which goes with it.
console_socket="$scratch/tmux.socket"
failures_before=$failures
console() {
    LC_ALL=C.UTF-8 tmux -S "$console_socket" -f /dev/null "$@"
}
console new-session -d -x 160 -y 50 "env LC_ALL=C.UTF-8 WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all \
WINEDLLOVERRIDES='$WINEDLLOVERRIDES' sh '$console_dir/run.sh'"
console set-option -g history-limit 5000 >/dev/null
for _ in $(seq 1 120); do
    [ -e "$console_dir/done" ] && break
    sleep 0.5
done
[ -e "$console_dir/done" ] || fail "the console runs did not finish within a minute"
console capture-pane -p -J -S -5000 >"$scratch/screen.txt"
console kill-server 2>/dev/null || true
console_socket=""
while IFS= read -r line; do
    grep -qF -- "$line" "$scratch/screen.txt" || fail "the console does not show: $line"
done <<'EOF'
Disk Aを認識しました.
cutting ... DRIVER
cutting ... MUS02
d88cut: cannot create MUS00: Is a directory; any earlier MUS00 here stays as it was
d88cut: 3 of 4 files written
Disk Bを認識しました.
Disk Cを認識しました.
ファイルをオープンできません.
d88cut: cannot open 'missing.d88': No such file or directory
image: ディスク 集\セット.d88
  "image": "ディスク 集\\セット.d88",
EOF
if [ "$failures" != "$failures_before" ]; then
    echo "what the console showed:"
    head -n 40 "$scratch/screen.txt"
fi

if [ "$failures" != 0 ]; then
    echo "$failures Windows checks failed"
    exit 1
fi
echo "every Windows check passed"
