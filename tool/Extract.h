#pragma once

#include <cstdint>

// One file of Disk A: a run of sectors read from (track, c, h, r, n) on, of which the first
// `skip` bytes are passed over and the next `length` make the file.
struct DiskAFile {
    char name[8];
    std::int32_t track;
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
    std::int32_t skip;
    std::int32_t length;
};

constexpr int kDiskAFileCount = 4;

// Disk A's files in the order they are written: DRIVER, MUS00, MUS01, MUS02.
void ListDiskAFiles(DiskAFile (&files)[kDiskAFileCount]);

// Cuts Disk A's files from the selected disk into the current directory. A file that cannot be
// cut does not stop the others.
void ExtractDiskA();
