// F-BASIC's disk format (the Fujitsu FM-7 / FM-8's disk BASIC) on a 2D disk: 40 cylinders,
// 2 heads, 16 sectors of 256 bytes; logical sector L is R L % 16 + 1 of track L / 16.
//
//   tracks 0, 1   the boot sectors and the system (not read here)
//   track 2 R 1   the FAT: bytes 0 to 4 are 0x00 (its header), then one byte a cluster, cluster
//                 k at byte 5 + k, 152 clusters:
//                   0x00 to 0x97   the next cluster
//                   0xC0 to 0xC7   the file's last cluster, (byte - 0xC0) + 1 sectors in use
//                   0xFE           reserved;  0xFF free
//   track 2 R 4 to 16, track 3 R 1 to 16   the directory: 29 sectors of eight 32-byte entries
//                   0x00 8  name, space-padded; 0x00 in the first byte: deleted, 0xFF: unused
//                           (the directory ends)
//                   0x0B    type: 0x00 BASIC, 0x01 data, 0x02 machine code
//                   0x0C    0x00 binary, 0xFF ASCII
//                   0x0D    0x00 sequential, 0xFF random access
//                   0x0E    the first cluster
//   cluster k     8 sectors (half a track) from logical sector 64 + 8k: cluster 0 is track 4's
//                 first half
// No byte length is recorded: a file is the whole sectors its chain holds. No date. Names are
// JIS X 0201: ASCII and half-width katakana.
//
// Sources: the F-BASIC disk format as the FM-7 users' public technical notes describe it (the
// FAT's header and codes, the directory entry). No real F-BASIC image is among the tests'
// samples: the layout is held to the writer's disks built from the same description.
#include "FileSystem.h"

namespace dfs {

namespace {

constexpr std::int32_t kSectorSize = 256;
constexpr std::int32_t kFatSector = 32;
constexpr std::int32_t kFatHeader = 5;
constexpr std::int32_t kClusters = 152;
constexpr std::int32_t kSectorsPerCluster = 8;
constexpr std::int32_t kDataSector = 64;
constexpr std::int32_t kDirectorySector = 35;
constexpr std::int32_t kDirectorySectors = 29;
constexpr std::int32_t kEntrySize = 32;

Link LinkOf(const std::uint8_t* fat, std::int32_t cluster) {
    const std::uint8_t value = fat[kFatHeader + cluster];
    if (value == 0xFF) {
        return Link{Link::Free, 0};
    }
    if (value >= 0xC0 && value <= 0xC7) {
        return Link{Link::Last, value - 0xC0 + 1};
    }
    if (value < 0xC0) {
        return Link{Link::Next, value}; // past the disk's clusters too: the walk says so
    }
    return Link{Link::Reserved, 0};
}

} // namespace

bool DetectFBasic(D88Image& image, FileSystem& fs) {
    if (image.GetMediaType() != 0x00) {
        return false;
    }
    fs.kind = Kind::FBasic;
    fs.geometry = Geometry{16, 1, 1, 80};
    std::uint8_t fat[kSectorSize];
    if (!ReadLogical(image, fs.geometry, kFatSector, fat)) {
        return false;
    }
    for (std::int32_t i = 0; i < kFatHeader; ++i) {
        if (fat[i] != 0x00) {
            return false;
        }
    }
    // Every entry a code of the table, and every cluster the next of one cluster at most, never
    // of itself: a sector of zeros (the header's bytes, then "next: 0" everywhere) is no FAT.
    bool named[kClusters] = {};
    for (std::int32_t k = 0; k < kClusters; ++k) {
        const Link link = LinkOf(fat, k);
        if (link.what == Link::Reserved && fat[kFatHeader + k] != 0xFE) {
            return false;
        }
        if (link.what == Link::Next && link.value < kClusters) {
            if (link.value == k || named[link.value]) {
                return false;
            }
            named[link.value] = true;
        }
    }
    std::uint8_t directory[kDirectorySectors * kSectorSize];
    for (std::int32_t i = 0; i < kDirectorySectors; ++i) {
        if (!ReadLogical(image, fs.geometry, kDirectorySector + i, directory + i * kSectorSize)) {
            return false;
        }
    }
    // The entries' flags take two values each: a disk of another layout rarely passes.
    std::int32_t entries = 0;
    for (; entries < kDirectorySectors * kSectorSize / kEntrySize; ++entries) {
        const std::uint8_t* entry = directory + entries * kEntrySize;
        if (entry[0] == 0xFF) {
            break;
        }
        if (entry[0] != 0x00 &&
            (entry[0x0B] > 0x02 || (entry[0x0C] != 0x00 && entry[0x0C] != 0xFF) ||
             (entry[0x0D] != 0x00 && entry[0x0D] != 0xFF))) {
            return false;
        }
    }
    Chains chains(kClusters, kSectorsPerCluster, kDataSector, 0);
    for (std::int32_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = directory + i * kEntrySize;
        if (entry[0] == 0x00) {
            continue; // deleted
        }
        File file;
        file.rawName.assign(entry, entry + 8);
        file.name = JisX0201ToUtf8(entry, TrimmedLength(entry, 8, 0x20));
        file.type = entry[0x0B] == 0x02   ? Type::Binary
                    : entry[0x0C] == 0xFF ? Type::Ascii
                    : entry[0x0B] == 0x00 ? Type::Basic
                                          : Type::Data;
        const std::int32_t owner = static_cast<std::int32_t>(fs.files.size());
        chains.Follow(
            entry[0x0E], [&fat](std::int32_t cluster) { return LinkOf(fat, cluster); }, file, owner,
            fs);
        SetSize(file, -1, fs);
        fs.files.push_back(std::move(file));
    }
    std::int32_t free = 0;
    for (std::int32_t k = 0; k < kClusters; ++k) {
        free += fat[kFatHeader + k] == 0xFF ? 1 : 0;
    }
    fs.freeBytes = std::int64_t{free} * kSectorsPerCluster * kSectorSize;
    return true;
}

} // namespace dfs
