// What the set is, the facts d88cut cuts by and d88info reports by: how a disk is selected, the
// identification sector and the letters its signature names, and Disk A's files. Both programs
// read them from here, so they cannot disagree on what a disk of the set is.
#pragma once

#include "D88Image.h"

#include <cstdint>

// The identification sector: the last sector of a 40-cylinder double-sided disk with 16
// sectors of 256 bytes (track 79, C 39, H 1, R 16, N 1). Its first two bytes are "D" and the
// letter of the disk in the set.
constexpr std::int32_t kIdSectorTrack = 79;
constexpr std::int32_t kIdSectorCylinder = 39;
constexpr std::int32_t kIdSectorHead = 1;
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

// Selects disk `disk` of `image` the way the walk does (every disk of the set numbers its
// sectors 1 to 16 on every track); false when its header can no longer be read.
bool SelectForWalk(D88Image& image, std::int32_t disk);

// Reads the identification sector of `image`'s selected disk into `buffer`: all of its 256
// bytes, or 0 when it cannot be read in full.
std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer);

// The disk of the set that the identification sector's data names, as an index into
// kSetLetters; -1 for none.
int SignatureDiskIndex(const std::uint8_t* sector);

// Disk A's files in the order they are written: DRIVER, MUS00, MUS01, MUS02.
void ListDiskAFiles(DiskAFile (&files)[kDiskAFileCount]);
