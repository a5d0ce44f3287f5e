// Hu-BASIC, the Sharp X1's disk BASIC, on a 2D disk: 40 cylinders, 2 heads, 16 sectors of 256
// bytes (R 1 to 16), logical sector L at track L / 16, R L % 16 + 1.
//
//   cluster      16 sectors (one track, 4 KiB); cluster k is logical sectors 16k to 16k + 15;
//                80 of them. Clusters 0 and 1 hold the system: the boot sector, the FAT
//                (logical sector 14) and the directory (logical sectors 16 to 31).
//   FAT          one byte a cluster, cluster k at byte k: 0x00 free; 0x01 to 0x7F the next
//                cluster; 0x80 to 0x8F the file's last cluster, of which (byte & 0x0F) + 1
//                sectors are in use. A formatted disk holds 0x01 0x8F for the system's two
//                clusters and 0x8F past the disk's last cluster.
//   directory    128 entries of 32 bytes:
//                  0x00    mode: 0x00 deleted, 0xFF unused (the directory ends); else bits
//                          0x01 machine code, 0x02 BASIC, 0x04 ASCII, 0x10 hidden,
//                          0x40 read-only, 0x80 folder
//                  0x01 13 name, space-padded;  0x0E 3 extension, space-padded
//                  0x11    password (0x20: none)
//                  0x12 2  size in bytes (little-endian), 0 when not recorded
//                  0x14 2  load address; 0x16 2 start address
//                  0x18 6  date, BCD: year (two digits), month (high nibble; the low one is
//                          the weekday), day, hour, minute, second
//                  0x1E 2  the first cluster (little-endian)
// Names are in the X1's character set: ASCII and JIS X 0201's katakana; its graphic characters
// (0x80 to 0x9F, 0xE0 to 0xFF) have no Unicode counterpart and show as U+FFFD.
//
// Sources: the public descriptions of the Hu-BASIC disk format kept by the X1's users (its
// directory entry and FAT codes); every field above checked against the real 2D image in
// tests/data/, which this layout lists as its owner saved it.
#include "FileSystem.h"

#include "ByteOrder.h"

#include <algorithm>

namespace dfs {

namespace {

constexpr std::int32_t kClusters = 80;
constexpr std::int32_t kSectorsPerCluster = 16;
constexpr std::int32_t kFatSector = 14;
constexpr std::int32_t kDirectorySector = 16;
constexpr std::int32_t kDirectorySectors = 16;
constexpr std::int32_t kEntrySize = 32;
constexpr std::int32_t kSectorSize = 256;

constexpr std::uint8_t kModeBinary = 0x01, kModeBasic = 0x02, kModeAscii = 0x04, kModeHidden = 0x10,
                       kModeReadOnly = 0x40, kModeFolder = 0x80;

Link LinkOf(const std::uint8_t* fat, std::int32_t cluster) {
    const std::uint8_t value = fat[cluster];
    if (value == 0x00) {
        return Link{Link::Free, 0};
    }
    if (value >= 0x80 && value <= 0x8F) {
        return Link{Link::Last, (value & 0x0F) + 1};
    }
    if (value < 0x80) {
        return Link{Link::Next, value}; // past the disk's clusters too: the walk says so
    }
    return Link{Link::Reserved, 0};
}

std::int32_t Bcd(std::uint8_t value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

bool IsBcd(std::uint8_t value) {
    return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

Date DateOf(const std::uint8_t* stamp) {
    Date date;
    if (!IsBcd(stamp[0]) || !IsBcd(stamp[2]) || !IsBcd(stamp[3]) || !IsBcd(stamp[4]) ||
        !IsBcd(stamp[5])) {
        return date;
    }
    const std::int32_t month = stamp[1] >> 4;
    const std::int32_t day = Bcd(stamp[2]);
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return date; // no date recorded (a file saved without a clock reads as zeros)
    }
    const std::int32_t year = Bcd(stamp[0]);
    date.present = true;
    date.year = year >= 80 ? 1900 + year : 2000 + year;
    date.month = month;
    date.day = day;
    date.hour = Bcd(stamp[3]);
    date.minute = Bcd(stamp[4]);
    date.second = Bcd(stamp[5]);
    return date;
}

std::string NameOf(const std::uint8_t* entry, std::vector<std::uint8_t>& raw) {
    raw.assign(entry + 1, entry + 17);
    std::string name = JisX0201ToUtf8(entry + 1, TrimmedLength(entry + 1, 13, 0x20));
    const std::size_t ext = TrimmedLength(entry + 14, 3, 0x20);
    if (ext > 0) {
        name += "." + JisX0201ToUtf8(entry + 14, ext);
    }
    return name;
}

} // namespace

bool DetectHuBasic(D88Image& image, FileSystem& fs) {
    if (image.GetMediaType() != 0x00) {
        return false;
    }
    fs.kind = Kind::HuBasic;
    fs.geometry = Geometry{16, 1, 1, 80};
    std::uint8_t fat[kSectorSize];
    if (!ReadLogical(image, fs.geometry, kFatSector, fat) || fat[0] != 0x01 || fat[1] != 0x8F) {
        return false;
    }
    // Every cluster's entry a code of the table; past the disk, the "no such cluster" mark.
    for (std::int32_t k = 2; k < 128; ++k) {
        const Link link = LinkOf(fat, k);
        if (k < kClusters ? link.what == Link::Reserved : fat[k] != 0x8F) {
            return false;
        }
    }
    std::uint8_t directory[kDirectorySectors * kSectorSize];
    for (std::int32_t i = 0; i < kDirectorySectors; ++i) {
        if (!ReadLogical(image, fs.geometry, kDirectorySector + i, directory + i * kSectorSize)) {
            return false;
        }
    }
    Chains chains(kClusters, kSectorsPerCluster, 0, 2);
    for (std::int32_t i = 0; i < kDirectorySectors * kSectorSize / kEntrySize; ++i) {
        const std::uint8_t* entry = directory + i * kEntrySize;
        const std::uint8_t mode = entry[0];
        if (mode == 0xFF) {
            break;
        }
        if (mode == 0x00) {
            continue; // deleted
        }
        File file;
        file.name = NameOf(entry, file.rawName);
        file.type = (mode & kModeFolder) != 0   ? Type::Folder
                    : (mode & kModeBinary) != 0 ? Type::Binary
                    : (mode & kModeBasic) != 0  ? Type::Basic
                    : (mode & kModeAscii) != 0  ? Type::Ascii
                                                : Type::Data;
        file.hidden = (mode & kModeHidden) != 0;
        file.readOnly = (mode & kModeReadOnly) != 0;
        if (file.type == Type::Binary) {
            file.addresses = true;
            file.load = d88::ReadLE16(entry + 0x14);
            file.start = d88::ReadLE16(entry + 0x16);
        }
        file.date = DateOf(entry + 0x18);
        const std::int32_t owner = static_cast<std::int32_t>(fs.files.size());
        if (file.type != Type::Folder) {
            chains.Follow(
                d88::ReadLE16(entry + 0x1E),
                [&fat](std::int32_t cluster) { return LinkOf(fat, cluster); }, file, owner, fs);
            const std::uint16_t size = d88::ReadLE16(entry + 0x12);
            SetSize(file, size != 0 ? size : -1, fs);
        }
        fs.files.push_back(std::move(file));
    }
    std::int32_t free = 0;
    for (std::int32_t k = 2; k < kClusters; ++k) {
        free += fat[k] == 0x00 ? 1 : 0;
    }
    fs.freeBytes = std::int64_t{free} * kSectorsPerCluster * kSectorSize;
    return true;
}

} // namespace dfs
