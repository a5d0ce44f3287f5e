#pragma once

#include "D88Image.h"

#include <cstdint>

// The identification sector: the last sector of a 40-cylinder double-sided disk with 16
// sectors of 256 bytes (track 79, C 39, H 1, R 16, N 1). Its first two bytes are "D" and the
// letter of the disk in the set.
namespace idsector {
constexpr std::int32_t kTrack = 79;
constexpr std::int32_t kCylinder = 39;
constexpr std::int32_t kHead = 1;
constexpr std::int32_t kRecord = 16;
constexpr std::int32_t kSizeCode = 1;
constexpr std::int32_t kLength = 256;
} // namespace idsector

// Reads the identification sector of `image`'s selected disk into `buffer`: all of its 256
// bytes, or 0 when it cannot be read in full.
std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer);

// 'A', 'B' or 'C' when the identification sector's data names that disk of the set, else 0.
char SetDiskLetter(const std::uint8_t* sector);

// Reads the selected disk's identification sector, prints the message for Disks A, B and C and
// cuts Disk A's files. Returns false when the sector cannot be read: the walk ends there.
bool IdentifyDisk();
