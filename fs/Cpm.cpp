// CP/M 2.2's directory, in the layout of the Sharp X1 turbo's CP/M on a 2D disk: 40 cylinders,
// 2 heads, 16 sectors of 256 bytes; logical sector L is R L % 16 + 1 of track L / 16 (the
// sectors may be stored interleaved: they are found by their IDs).
//
//   tracks 0 to 3   the system (not read here)
//   block k         2048 bytes: logical sectors 64 + 8k to 64 + 8k + 7; 152 blocks (0 to 151)
//   directory       block 0: 64 entries of 32 bytes
//     0x00     user number 0 to 15; 0xE5: an unused or deleted entry
//     0x01 8   name, 0x09 3 extension, space-padded, 7-bit: the top bit of extension byte 0 is
//              read-only, of byte 1 system (hidden), of byte 2 archived
//     0x0C     EX, the extent's number (low 5 bits);  0x0E S2, its high bits (EX + 32 x S2)
//     0x0F     RC, the 128-byte records in the entry's last logical extent (0 to 128)
//     0x10 16  the blocks, one byte each; 0 where none
//   An entry holds 16 blocks, 32 KiB: two logical extents of 16 KiB (EXM 1), so a file of E
//   logical extents before its last one, whose RC is R, holds (E x 128 + R) records. A file's
//   entries are taken in order of their extent numbers.
// The system records sizes in 128-byte records: a file is that many records. No date.
//
// Sources: Digital Research's "CP/M 2.2 Alteration Guide" (the disk parameter block, the
// directory entry, EX/S2/RC and the block map), with the X1 turbo's parameters (2048-byte
// blocks, 64 entries, 2 reserved cylinders) as the real image in tests/data/ holds them.
#include "FileSystem.h"

#include <algorithm>
#include <map>
#include <set>

namespace dfs {

namespace {

constexpr std::int32_t kSectorSize = 256;
constexpr std::int32_t kReservedSectors = 64;
constexpr std::int32_t kBlockSectors = 8;
constexpr std::int32_t kBlocks = 152;
constexpr std::int32_t kDirectoryBlocks = 1;
constexpr std::int32_t kEntries = 64;
constexpr std::int32_t kEntrySize = 32;
constexpr std::int32_t kRecordSize = 128;
constexpr std::int32_t kRecordsPerExtent = 128;
constexpr std::int32_t kExtentsPerEntry = 2;
constexpr std::uint8_t kUnused = 0xE5;

bool Valid(const std::uint8_t* entry) {
    if (entry[0] == kUnused) {
        return true;
    }
    if (entry[0] > 15 || (entry[0x0C] & 0xE0) != 0 || entry[0x0F] > kRecordsPerExtent ||
        entry[0x0E] > 0x3F) {
        return false;
    }
    for (std::int32_t i = 1; i < 12; ++i) {
        const std::uint8_t c = entry[i] & 0x7F;
        if (c < 0x20 || c == 0x7F || (i < 9 && entry[i] >= 0x80)) {
            return false;
        }
    }
    for (std::int32_t i = 0x10; i < 0x20; ++i) {
        if (entry[i] != 0 && (entry[i] < kDirectoryBlocks || entry[i] >= kBlocks)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool DetectCpm(D88Image& image, FileSystem& fs) {
    if (image.GetMediaType() != 0x00) {
        return false;
    }
    fs.kind = Kind::Cpm;
    fs.geometry = Geometry{16, 1, 1, 80};
    // Every entry unused or sound, and one in use at least: a blank disk (all 0xE5) holds no
    // sign of CP/M. Each sector is looked at as it is read: another disk's first one ends it.
    std::uint8_t directory[kEntries * kEntrySize];
    bool used = false;
    for (std::int32_t i = 0; i < kEntries * kEntrySize / kSectorSize; ++i) {
        std::uint8_t* sector = directory + i * kSectorSize;
        if (!ReadLogical(image, fs.geometry, kReservedSectors + i, sector)) {
            return false;
        }
        for (std::int32_t at = 0; at < kSectorSize; at += kEntrySize) {
            if (!Valid(sector + at)) {
                return false;
            }
            used = used || sector[at] != kUnused;
        }
    }
    if (!used) {
        return false;
    }
    // A file is its entries of one user and name, by extent number; the listing follows the
    // directory order of each file's first entry.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::int32_t, const std::uint8_t*>> extents;
    std::set<std::string> twice; // a file with an extent of two entries
    for (std::int32_t i = 0; i < kEntries; ++i) {
        const std::uint8_t* entry = directory + i * kEntrySize;
        if (entry[0] == kUnused) {
            continue;
        }
        std::string key(1, static_cast<char>(entry[0]));
        for (std::int32_t k = 1; k < 12; ++k) {
            key += static_cast<char>(entry[k] & 0x7F);
        }
        if (extents.find(key) == extents.end()) {
            order.push_back(key);
        }
        const std::int32_t number = entry[0x0C] + 32 * entry[0x0E];
        auto& ofFile = extents[key];
        if (!ofFile.emplace(number, entry).second) {
            twice.insert(key);
        }
    }
    std::vector<std::int32_t> owner(kBlocks, -1);
    std::int32_t usedBlocks = kDirectoryBlocks;
    for (const std::string& key : order) {
        const auto& ofFile = extents[key];
        const std::uint8_t* first = ofFile.begin()->second;
        File file;
        file.rawName.assign(first + 1, first + 12);
        std::uint8_t name[11];
        for (std::int32_t k = 0; k < 11; ++k) {
            name[k] = first[1 + k] & 0x7F;
        }
        file.name = JisX0201ToUtf8(name, TrimmedLength(name, 8, 0x20));
        const std::size_t ext = TrimmedLength(name + 8, 3, 0x20);
        if (ext > 0) {
            file.name += "." + JisX0201ToUtf8(name + 8, ext);
        }
        file.readOnly = (first[9] & 0x80) != 0;
        file.hidden = (first[10] & 0x80) != 0;
        file.system = file.hidden;
        const std::int32_t index = static_cast<std::int32_t>(fs.files.size());
        std::int64_t records = 0;
        std::int32_t expected = 0; // the next logical extent's number, for the gaps
        if (twice.count(key) != 0) {
            Chains::Broken(file, fs, "extent-twice",
                           "an extent of it has two entries: the first kept");
        }
        bool ended = false; // at a block of another file's: what follows would move up
        for (const auto& [number, entry] : ofFile) {
            if (ended) {
                break;
            }
            if (number / kExtentsPerEntry != expected / kExtentsPerEntry) {
                Chains::Broken(file, fs, "extent-missing",
                               "its entries skip from extent " + std::to_string(expected) + " to " +
                                   std::to_string(number) + ": it ends before the gap");
                break;
            }
            for (std::int32_t b = 0x10; b < 0x20; ++b) {
                const std::int32_t block = entry[b];
                if (block == 0) {
                    continue;
                }
                std::int32_t& taken = owner[static_cast<std::size_t>(block)];
                if (taken >= 0) {
                    Chains::Broken(file, fs, "cross-link",
                                   "its block " + std::to_string(block) +
                                       " is another file's too: it ends before that block");
                    ended = true;
                    break;
                }
                taken = index;
                ++usedBlocks;
                for (std::int32_t s = 0; s < kBlockSectors; ++s) {
                    file.sectors.push_back(kReservedSectors + block * kBlockSectors + s);
                }
            }
            records = std::int64_t{number} * kRecordsPerExtent + entry[0x0F];
            expected = (number / kExtentsPerEntry + 1) * kExtentsPerEntry;
        }
        SetSize(file, records * kRecordSize, fs);
        fs.files.push_back(std::move(file));
    }
    fs.freeBytes = std::int64_t{kBlocks - usedBlocks} * kBlockSectors * kSectorSize;
    return true;
}

} // namespace dfs
