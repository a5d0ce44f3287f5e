// Archives made in code for the tests: zip and 7z by libarchive's own writer, a gzip file, LZH's
// stored method (-lh0-) at header levels 0 to 2 by hand, and zip files whose headers say what a
// test needs (a member of 2 GiB of zeros, stated or not). The compressed LZH methods have no
// writer in Debian but a Java one, so those fixtures are files (tests/data/archives/).
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
    std::string name; // the name's bytes
    Bytes bytes;
    bool folder = false;
};

enum class ArchiveFormat {
    ZipStored,
    ZipDeflate,
    Zip64,        // deflate with zip64 extensions on every entry
    ZipEncrypted, // stored, every entry flagged as encrypted (PKWARE's traditional method)
    SevenZipLzma,
    SevenZipLzma2,
    Gzip, // the first entry's bytes, gzip-compressed
};

// An archive of `entries` in that order. With `utf8Names`, the names are UTF-8 and stored as
// the format says Unicode (a zip's UTF-8 flag; 7z names are always Unicode); without, a zip
// stores each name's bytes as they are, unflagged.
Bytes MakeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                  bool utf8Names = true);

// An LZH archive of stored (-lh0-) members at header `level` (0, 1 or 2).
Bytes MakeStoredLzh(const std::vector<ArchiveEntry>& entries, int level);

// Whether libarchive can give this system's programs a member's name that is not ASCII: on
// POSIX its conversions need a UTF-8 locale (C.UTF-8) and, for an LZH's code page 932 names,
// iconv's converter; a cross build's sysroot under qemu has neither. Windows converts by
// itself. Empty when it can, else why not.
std::string WhyNamesCannotConvert(bool codePage932);

// A zip holding one deflated member named `name` that inflates to `zeros` zero bytes. With
// `stateSize` its local and central headers say the size (zip64 past 4 GiB); without, the
// local header says nothing (a data descriptor follows the data) and the central directory is
// left out, so only a streaming read can take it, and it learns the size by inflating.
Bytes MakeZerosZip(const std::string& name, std::uint64_t zeros, bool stateSize);

} // namespace testsupport
