// What the set is, the facts d88cut cuts by and d88info reports by: how a disk is selected, the
// identification sector and the letters its signature names, and Disk A's files. Both programs
// read them from here, so they cannot disagree on what a disk of the set is.
#pragma once

#include "D88Image.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The identification sector: the last sector of a 40-cylinder double-sided disk with 16
// sectors of 256 bytes (track 79, C 39, H 1, R 16, N 1). Its first two bytes are "D" and the
// letter of the disk in the set.
constexpr std::int32_t kIdSectorTrack = 79;
constexpr std::int32_t kIdSectorCylinder = d88::TrackCylinder(kIdSectorTrack);
constexpr std::int32_t kIdSectorHead = d88::TrackHead(kIdSectorTrack);
constexpr std::int32_t kIdSectorRecord = 16;
constexpr std::int32_t kIdSectorSizeCode = 1;
constexpr std::int32_t kIdSectorLength = 256;

// The letters the signature's second byte names, in the set's order: the disk of the set is the
// index of its letter here.
constexpr int kSetDiskCount = 3;
constexpr char kSetLetters[kSetDiskCount] = {'A', 'B', 'C'};
// The disk whose files are cut.
constexpr int kDiskA = 0;

// One whole disk of the set's layout: 40 cylinders x 2 heads x 16 sectors x 256 bytes. d88cut's
// work buffer and d88info's are this long, so any run of a disk of the set fits either.
constexpr std::int32_t kBufferSize = 40 * 2 * 16 * 256;

// Disk A's files are runs of 256-byte sectors (N 1) in the geometry 1 to 16, each starting at
// a fixed sector and continuing across tracks: a row (track, first sector, length).
struct MusRow {
    std::int32_t track;
    std::int32_t firstSector; // 0 ends musTable
    std::int32_t length;
};
constexpr std::int32_t kDiskASizeCode = 1;

// DRIVER: track 72 (C 36, H 0) sectors 5 to 16 and track 73 sector 1.
constexpr char kDriverName[] = "DRIVER";
constexpr MusRow kDriverRow = {72, 5, 3328};
// The music files MUS00, MUS01, ... in order, one a row before the end row.
constexpr MusRow musTable[] = {
    {73, 4, 4608},
    {74, 6, 1536},
    {74, 12, 1536},
    {0, 0, 0},
};

// One file of Disk A as it is cut: its name and the run's first sector, (track, c, h, r, n),
// whose `length` bytes make the file.
struct DiskAFile {
    char name[8];
    std::int32_t track;
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
    std::int32_t length;
};

namespace diskset_detail {

constexpr int CountMusRows() {
    int count = 0;
    while (musTable[count].firstSector != 0) {
        ++count;
    }
    return count;
}

constexpr DiskAFile FileOfRow(const char* name, const MusRow& row) {
    DiskAFile file{{},
                   row.track,
                   d88::TrackCylinder(row.track),
                   d88::TrackHead(row.track),
                   row.firstSector,
                   kDiskASizeCode,
                   row.length};
    for (int i = 0; name[i] != 0; ++i) {
        file.name[i] = name[i];
    }
    return file;
}

// DRIVER, then row k of musTable as "MUS%02d" of k.
constexpr std::array<DiskAFile, 1 + CountMusRows()> ListDiskAFiles() {
    std::array<DiskAFile, 1 + CountMusRows()> files{};
    files[0] = FileOfRow(kDriverName, kDriverRow);
    for (int k = 0; k < CountMusRows(); ++k) {
        const char name[] = {
            'M', 'U', 'S', static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10), '\0'};
        files[static_cast<std::size_t>(k) + 1] = FileOfRow(name, musTable[k]);
    }
    return files;
}

} // namespace diskset_detail

// Disk A's files in the order they are written: DRIVER, MUS00, MUS01, MUS02. Made by the
// compiler from the rows above.
constexpr auto kDiskAFiles = diskset_detail::ListDiskAFiles();

// Selects disk `disk` of `image` the way the walk does (every disk of the set numbers its
// sectors 1 to 16 on every track); false when its header can no longer be read.
bool SelectForWalk(D88Image& image, std::int32_t disk);

// Reads the identification sector of `image`'s selected disk into `buffer`: all of its 256
// bytes, or 0 when it cannot be read in full.
std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer);

// The disk of the set that the identification sector's data names, as an index into
// kSetLetters; -1 for none.
int SignatureDiskIndex(const std::uint8_t* sector);
