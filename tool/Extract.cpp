// Disk A's extraction list. Every file is a run of 256-byte sectors (N 1) in the geometry 1 to
// 16, starting at a fixed sector and continuing across tracks.
#include "Extract.h"

#include "CutFile.h"

#include <cstdio>

namespace {

struct MusRow {
    std::int32_t track;
    std::int32_t firstSector; // 0 ends the table
    std::int32_t length;
};

constexpr MusRow musTable[] = {
    {73, 4, 4608},
    {74, 6, 1536},
    {74, 12, 1536},
    {0, 0, 0},
};
// DRIVER, then one file per row before the end row.
static_assert(1 + (sizeof musTable / sizeof musTable[0] - 1) == kDiskAFileCount,
              "the file list must hold DRIVER and every music file");

constexpr std::int32_t kSizeCode = 1;

} // namespace

void ListDiskAFiles(DiskAFile (&files)[kDiskAFileCount]) {
    // DRIVER: track 72 (C 36, H 0) sectors 5 to 16 and track 73 sector 1.
    files[0] = DiskAFile{"DRIVER", 72, 36, 0, 5, kSizeCode, 0, 3328};
    for (int k = 0; musTable[k].firstSector != 0; ++k) {
        const MusRow& row = musTable[k];
        DiskAFile& file = files[k + 1];
        std::snprintf(file.name, sizeof file.name, "MUS%02d", k);
        file.track = row.track;
        file.c = row.track / 2;
        file.h = row.track % 2;
        file.r = row.firstSector;
        file.n = kSizeCode;
        file.skip = 0;
        file.length = row.length;
    }
}

void ExtractDiskA() {
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (const DiskAFile& file : files) {
        CutFile(file.name, file.track, file.c, file.h, file.r, file.n, file.skip, file.length);
    }
}
