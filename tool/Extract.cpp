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

constexpr std::int32_t kSizeCode = 1;

} // namespace

void ExtractDiskA() {
    // DRIVER: track 72 (C 36, H 0) sectors 5 to 16 and track 73 sector 1.
    CutFile("DRIVER", 72, 36, 0, 5, kSizeCode, 0, 3328);

    for (int k = 0; musTable[k].firstSector != 0; ++k) {
        const MusRow& row = musTable[k];
        char name[8];
        std::snprintf(name, sizeof name, "MUS%02d", k);
        CutFile(name, row.track, row.track / 2, row.track % 2, row.firstSector, kSizeCode, 0,
                row.length);
    }
}
