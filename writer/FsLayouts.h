// Disks laid out in the file systems of the 8-bit and 16-bit machines' disk BASICs and DOSes,
// for the tests of the file-system readers: each written from the system's public description,
// sharing nothing with the readers (which are checked against them). A builder writes what it is
// told: the chains as given (fragmented, looping, crossed, past the disk), entries marked
// deleted, sizes that disagree with the chains.
#pragma once

#include "D88Writer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace d88w {

// A disk as its logical sectors: logical sector L is R L % sectorsPerTrack + 1 of track
// L / sectorsPerTrack (cylinder track / 2, head track % 2), size code n.
struct LogicalDisk {
    int tracks = 80;
    int sectorsPerTrack = 16;
    int n = 1;
    std::uint8_t mediaType = 0x00;
    std::vector<Bytes> sectors;

    int SectorSize() const { return 128 << n; }
    // Writes `bytes` from byte `offset` of logical sector `sector` on, across the sectors after it.
    void Put(int sector, int offset, const Bytes& bytes);
    void PutByte(int sector, int offset, std::uint8_t byte) { Put(sector, offset, Bytes{byte}); }
    std::uint8_t Get(int sector, int offset) const;
};

LogicalDisk BlankLogicalDisk(int tracks, int sectorsPerTrack, int n, std::uint8_t mediaType,
                             std::uint8_t fill);

// The D88 disk of it. With `order`, every track stores its sectors in that order of R (an
// interleave), else 1, 2, ...
Disk ToDisk(const LogicalDisk& disk, const std::vector<int>& order = {});

// One file of a builder: its entry's fields as the system stores them, the clusters (CP/M:
// blocks) its chain runs through in order, and its bytes, written from the first cluster on.
struct FileSpec {
    Bytes name; // padded with spaces to the system's field
    Bytes ext;
    std::uint8_t attribute = 0; // the system's mode, attribute or type byte
    std::vector<int> clusters;
    Bytes data;
    // The recorded size where the system has one; by default data.size().
    std::optional<std::uint32_t> size;
    // The last cluster's entry where the system codes the sectors in use; by default the code
    // for the sectors `data` takes in it.
    std::optional<int> lastCode;
    Bytes date;                     // the system's own stamp bytes, where it has one
    bool deleted = false;           // the entry marked deleted (its chain still written)
    std::vector<FileSpec> children; // FAT12: a folder's entries
    int user = 0;                   // CP/M
};

// Hu-BASIC on 2D: clusters of 16 sectors (a track), FAT at logical sector 14, directory at 16 to
// 31; `attribute` is the mode byte (0x01 machine code, 0x02 BASIC, 0x04 ASCII, 0x80 folder).
constexpr int kHuBasicFatSector = 14;
LogicalDisk HuBasicDisk(const std::vector<FileSpec>& files);

// N88-BASIC: media 0x00 (2D), 0x10 (2DD) or 0x20 (2HD); `attribute` 0x01 BASIC, 0x80 machine
// code, 0x10 write-protected, 0x00 ASCII. The three FAT copies alike.
struct N88Layout {
    int tracks, sectorsPerTrack, directoryTrack, directorySectors, sectorsPerCluster;
};
N88Layout N88LayoutOf(std::uint8_t mediaType);
LogicalDisk N88BasicDisk(std::uint8_t mediaType, const std::vector<FileSpec>& files);
// The logical sector of FAT copy `copy` (0 to 2).
int N88FatSector(std::uint8_t mediaType, int copy);

// F-BASIC on 2D: FAT at logical sector 32 (cluster k's entry at byte 5 + k), directory at 35 to
// 63, cluster k at 64 + 8k; `attribute` is the type byte (0 BASIC, 1 data, 2 machine code), and
// ASCII files have `ext` = {0xFF} (the entry's ASCII flag).
constexpr int kFBasicFatSector = 32;
LogicalDisk FBasicDisk(const std::vector<FileSpec>& files);

// FAT12 from its boot parameters.
struct FatParameters {
    int bytesPerSector, sectorsPerCluster, reserved, fats, rootEntries, sectors, media,
        sectorsPerFat, sectorsPerTrack;
};
constexpr FatParameters kPc98Fat = {1024, 1, 1, 2, 192, 1232, 0xFE, 2, 8};
constexpr FatParameters k2ddFat = {512, 2, 1, 2, 112, 1440, 0xF9, 3, 9};
constexpr FatParameters k144Fat = {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18};
// With `boot` false the boot sector holds no parameters (an old PC-98 DOS disk).
LogicalDisk Fat12Disk(const FatParameters& p, const std::vector<FileSpec>& files, bool boot = true);
// Sets cluster `cluster`'s entry in FAT copy `copy`.
void SetFat12Entry(LogicalDisk& disk, const FatParameters& p, int copy, int cluster, int value);

// CP/M in the X1 turbo's layout: 2048-byte blocks from logical sector 64, directory in block 0
// (64 entries); a file's blocks are split into entries of 16, its records from data.size().
LogicalDisk CpmDisk(const std::vector<FileSpec>& files);

} // namespace d88w
