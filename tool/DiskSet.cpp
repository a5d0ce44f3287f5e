#include "DiskSet.h"

#include <cstdio>

namespace {

// Every disk of the set numbers its sectors 1 to 16 on every track.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

// The signature's first byte, before the letter.
constexpr std::uint8_t kSignatureByte = 'D';

// Disk A's music files. Every file is a run of 256-byte sectors (N 1) in the geometry 1 to 16,
// starting at a fixed sector and continuing across tracks.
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
constexpr std::int32_t kDriverLength = 3328;

} // namespace

bool SelectForWalk(D88Image& image, std::int32_t disk) {
    const bool selected = image.SelectDisk(disk);
    image.SetGeometry(kFirstSector, kLastSector);
    return selected;
}

std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer) {
    // A request of exactly one sector delivers all 256 bytes or nothing.
    return image.ReadSectors(kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
                             kIdSectorSizeCode, buffer, kIdSectorLength);
}

int SignatureDiskIndex(const std::uint8_t* sector) {
    if (sector[0] != kSignatureByte) {
        return -1;
    }
    for (int index = 0; index < kSetDiskCount; ++index) {
        if (sector[1] == static_cast<std::uint8_t>(kSetLetters[index])) {
            return index;
        }
    }
    return -1;
}

void ListDiskAFiles(DiskAFile (&files)[kDiskAFileCount]) {
    // DRIVER: track 72 (C 36, H 0) sectors 5 to 16 and track 73 sector 1.
    files[0] = DiskAFile{"DRIVER", 72, 36, 0, 5, kSizeCode, 0, kDriverLength};
    // The end row ends the list; the bound only says so to the compiler, which then knows the
    // name's two digits fit.
    for (int k = 0; k + 1 < kDiskAFileCount && musTable[k].firstSector != 0; ++k) {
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
