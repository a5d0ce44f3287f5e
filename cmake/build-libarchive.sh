#!/usr/bin/env bash
# Builds a static libarchive, with the codecs its enabled readers need (zlib for zip's deflate
# and gzip, liblzma for 7z's LZMA and LZMA2) and nothing else (no crypto, bzip2, zstd, xml; the
# C library's iconv, which reads an LZH's code page 932 names, but on Windows, which converts
# by itself), from Debian's source packages, for a cross build: Debian has no libarchive for
# MinGW-w64, nor for a cross sysroot. The sources are fetched once (cmake/debian-source.sh)
# into a cache kept between clones, D88CUT_SOURCE_CACHE or ~/.cache/d88cut/debian-sources;
# PREFIX keeps the build: it is made again only when this script, the toolchain file or a
# source package's version changes. cmake/Archive.cmake runs it at configure time.
# Usage: cmake/build-libarchive.sh TOOLCHAIN-FILE PREFIX
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: cmake/build-libarchive.sh TOOLCHAIN-FILE PREFIX" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
prefix=$2
cache=${D88CUT_SOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/d88cut/debian-sources}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

"$here/debian-source.sh" "$cache" zlib xz-utils libarchive
source_of() {
    local dirs=("$cache/$1"-[0-9]*/)
    echo "${dirs[-1]%/}"
}
zlib=$(source_of zlib)
xz=$(source_of xz-utils)
libarchive=$(source_of libarchive)

stamp="$(sha256sum "$0" "$toolchain" | cut -d' ' -f1 | xargs) $(basename "$zlib") $(basename "$xz") $(basename "$libarchive")"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix/lib" "$prefix/include"
work=$prefix/work
log=$prefix/build.log
echo "cmake/build-libarchive.sh: building zlib, liblzma and libarchive for $(basename "$toolchain") in $prefix"

configure() { # name source options...
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$work/$name" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >>"$log" 2>&1
}
fail() {
    tail -n 40 "$log" >&2
    echo "cmake/build-libarchive.sh: the build failed; all of it in $log" >&2
    exit 1
}

# zlib: its static library alone. Its CMakeLists.txt names the Windows DLL's resource file for
# every system but MinGW, which Debian's source (dfsg) leaves out: an empty one stands in, for
# the shared library that is not built.
mkdir -p "$work/zlib-source"
cp -r "$zlib/." "$work/zlib-source/"
mkdir -p "$work/zlib-source/win32" && touch "$work/zlib-source/win32/zlib1.rc"
zlib=$work/zlib-source
configure zlib "$zlib" || fail
cmake --build "$work/zlib" -j "$jobs" --target zlibstatic >>"$log" 2>&1 || fail
cp "$work/zlib"/libz*.a "$prefix/lib/libz.a" 2>/dev/null || cp "$work/zlib"/libzlibstatic.a "$prefix/lib/libz.a"
cp "$zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"

# liblzma: its decoders are all that is used, but its build has no switch for that alone.
configure xz "$xz" -DBUILD_SHARED_LIBS=OFF || fail
cmake --build "$work/xz" -j "$jobs" --target liblzma >>"$log" 2>&1 || fail
cp "$work/xz/liblzma.a" "$prefix/lib/"
cp -r "$xz/src/liblzma/api/lzma" "$xz/src/liblzma/api/lzma.h" "$prefix/include/"

# libarchive: every optional library off but zlib and liblzma, found in the prefix.
iconv=ON
! grep -q 'CMAKE_SYSTEM_NAME Windows' "$toolchain" || iconv=OFF
configure libarchive "$libarchive" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DLIBLZMA_INCLUDE_DIR="$prefix/include" -DLIBLZMA_LIBRARY="$prefix/lib/liblzma.a" \
    -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_BZip2=OFF -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF \
    -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE -DENABLE_ICONV=$iconv \
    -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
    -DENABLE_UNZIP=OFF -DENABLE_TEST=OFF -DENABLE_WERROR=OFF -DENABLE_INSTALL=OFF || fail
cmake --build "$work/libarchive" -j "$jobs" --target archive_static >>"$log" 2>&1 || fail
find "$work/libarchive" -name 'libarchive*.a' -exec cp {} "$prefix/lib/libarchive.a" \;
cp "$libarchive/libarchive/archive.h" "$libarchive/libarchive/archive_entry.h" "$prefix/include/"
# The licences of what the programs now hold, for the packages.
mkdir -p "$prefix/licences"
cp "$libarchive/COPYING" "$prefix/licences/libarchive.txt"
cp "$xz/COPYING" "$prefix/licences/xz.txt"
sed -n '/(C) 1995/,/madler/p' "$zlib/README" >"$prefix/licences/zlib.txt"
rm -rf "$work"
echo "$stamp" >"$prefix/stamp"
