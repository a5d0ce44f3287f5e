// Every lookup starts at its track and walks sector headers until it finds its ID, at most 256
// of them; the walk stops at a header whose count equals its position plus one, a count of 0, or
// the end of the file, never at the end of the disk. Track offsets must lie inside their own
// disk, but the walk runs on past it. The layouts below use that to make the walks as costly as
// 256 headers can be.
#include "HostileLayouts.h"

#include <cstring>

namespace d88w {
namespace {

constexpr std::uint32_t kHeader = 0x2B0;
constexpr std::uint32_t kRecord = 16;
constexpr std::uint32_t kSector = kRecord + 256;
constexpr int kDisks = 64;
constexpr int kTracks = 164;
constexpr int kWalk = 256; // the headers a lookup examines

// The tracks the tool reads.
constexpr int kUsedTracks[] = {72, 73, 74, 75, 79};

// A count of 1 ends a walk only at its first record, 0xFFFF never within 256.
constexpr std::uint16_t kCountNotFirst = 1;
constexpr std::uint16_t kCountAnywhere = 0xFFFF;

using Image = std::vector<std::uint8_t>;

void PutLE(Image& out, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

struct Id {
    int track;
    int r;
};

// The identification sector first, then the sectors of the four files.
std::vector<Id> WantedSectors() {
    std::vector<Id> ids;
    ids.push_back({79, 16});
    for (int r = 5; r <= 16; ++r) {
        ids.push_back({72, r});
    }
    for (const int r : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        ids.push_back({73, r});
    }
    for (int r = 1; r <= 16; ++r) {
        ids.push_back({74, r});
    }
    ids.push_back({75, 1});
    return ids;
}

// A wanted sector at `at` whose data begins with the identification "DA", ending no walk after
// its first record.
void PutWantedSector(Image& image, std::size_t at, const Id& id, std::uint16_t dataSize) {
    image[at] = static_cast<std::uint8_t>(id.track / 2);
    image[at + 1] = static_cast<std::uint8_t>(id.track % 2);
    image[at + 2] = static_cast<std::uint8_t>(id.r);
    image[at + 3] = 1;
    PutLE(image, at + 4, kCountNotFirst, 2);
    PutLE(image, at + 14, dataSize, 2);
    image[at + 16] = 'D';
    image[at + 17] = 'A';
}

// The wanted sectors back to back at `at`.
void PutWanted(Image& image, std::size_t at) {
    for (const Id& id : WantedSectors()) {
        PutWantedSector(image, at, id, 256);
        at += kSector;
    }
}

std::size_t WantedBytes() {
    return WantedSectors().size() * kSector;
}

// The wanted sectors in the order WantedSectors gives them.
constexpr int kWantedCount = 1 + 12 + 14 + 16 + 1;

// A disk header of size `size`, every track at `trackOffset` (0: absent).
void PutDiskHeader(Image& image, std::size_t at, std::uint32_t size, std::uint32_t trackOffset) {
    std::memcpy(&image[at], "WRST", 4);
    PutLE(image, at + 0x1C, size, 4);
    for (int track = 0; track < kTracks; ++track) {
        PutLE(image, at + 0x20 + 4 * static_cast<std::size_t>(track), trackOffset, 4);
    }
}

// An empty record that matches no lookup: C 255.
void PutFiller(Image& image, std::size_t at, std::uint16_t count, std::uint16_t dataSize) {
    image[at] = 0xFF;
    PutLE(image, at + 4, count, 2);
    PutLE(image, at + 14, dataSize, 2);
}

// Disk k: a header and one record, at k (kHeader + kRecord), its every track starting at that
// record, whose data leads to the chain after the disks: kChain empty records a block apart,
// then the wanted sectors, the last of them a lookup's 256th header.
// Straddling: the chain's headers a power-of-two block apart, each 8 bytes before a boundary
// of every block size up to 8 KiB, so that each header lies across two blocks.
Image Sparse(std::uint64_t bytes, bool straddling) {
    constexpr std::uint32_t disk = kHeader + kRecord;
    constexpr std::uint32_t kBlock = 8192;
    const std::uint32_t step = straddling ? kBlock : kBlock + kRecord;
    constexpr int kChain = kWalk - 1 - kWantedCount;
    const std::size_t disks = kDisks * std::size_t{disk};
    const std::size_t chain =
        straddling ? (disks + kBlock - 1) / kBlock * kBlock + kBlock - kRecord / 2 : disks;
    const std::size_t wanted = chain + kChain * std::size_t{step};
    if (bytes < wanted + WantedBytes()) {
        return {};
    }
    Image image(bytes, 0);
    for (int k = 0; k < kDisks; ++k) {
        const std::size_t at = k * std::size_t{disk};
        PutDiskHeader(image, at, disk, kHeader);
        const std::size_t record = at + kHeader;
        PutFiller(image, record, kCountAnywhere,
                  static_cast<std::uint16_t>(chain - record - kRecord));
    }
    for (int i = 0; i < kChain; ++i) {
        PutFiller(image, chain + i * std::size_t{step}, kCountNotFirst,
                  static_cast<std::uint16_t>(step - kRecord));
    }
    PutWanted(image, wanted);
    return image;
}

// Rows of 64 KiB: a gap for a disk header and the wanted sectors, then kSlots record slots. A
// track's records stand in one slot of consecutive rows, each record's data leading to the next
// row. Disk k's header is in the gap of row kDiskRows k, its tracks start in that row, in slots
// of their own among the disks whose rows overlap. Past their first kChain records the tracks
// the tool reads lead into the gaps of the next rows, one wanted sector a row, each sector's
// data leading to the next one.
Image Woven(std::uint64_t bytes) {
    constexpr std::uint32_t row = 0x10000;
    constexpr int kDiskRows = 11;
    // Disks whose rows overlap, so many slots in a row; the listing's 257th header lies in a row
    // of its own slot's disk still, or in an empty one.
    constexpr int kOverlapping = (kWalk - 1) / kDiskRows + 1;
    constexpr std::uint32_t kSlots = kOverlapping * kTracks;
    constexpr std::uint32_t gap = row - kSlots * kRecord;
    constexpr int kColumns = (kWantedCount - 1) / kDiskRows + 1; // disks whose sectors overlap
    static_assert(kHeader + kColumns * kSector <= gap, "the gap holds a header and the sectors");
    constexpr int kChain = kWalk - kWantedCount;
    const std::uint64_t rows = std::uint64_t{kDiskRows} * (kDisks - 1) + kWalk + 1;
    if (bytes < rows * row) {
        return {};
    }
    Image image(bytes, 0);
    for (int k = 0; k < kDisks; ++k) {
        const std::size_t first = std::size_t{row} * kDiskRows * static_cast<std::size_t>(k);
        PutDiskHeader(image, first, row * kDiskRows, 0);
        const std::size_t column = gap - (k % kColumns + 1) * std::size_t{kSector};
        for (int track = 0; track < kTracks; ++track) {
            const std::size_t slot =
                gap + kRecord * static_cast<std::size_t>((k % kOverlapping) * kTracks + track);
            PutLE(image, first + 0x20 + 4 * static_cast<std::size_t>(track),
                  static_cast<std::uint32_t>(slot), 4);
            bool used = false;
            for (const int t : kUsedTracks) {
                used = used || t == track;
            }
            for (int i = 0; i < kWalk; ++i) {
                const std::size_t at =
                    first + std::size_t{row} * static_cast<std::size_t>(i) + slot;
                std::uint16_t dataSize = row - kRecord;
                if (used && i == kChain - 1) {
                    dataSize = static_cast<std::uint16_t>(row + column - slot - kRecord);
                }
                PutFiller(image, at, kCountAnywhere, dataSize);
                if (used && i == kChain - 1) {
                    break;
                }
            }
        }
        const std::vector<Id> ids = WantedSectors();
        for (int i = 0; i < kWantedCount; ++i) {
            PutWantedSector(
                image, first + std::size_t{row} * static_cast<std::size_t>(kChain + i) + column,
                ids[static_cast<std::size_t>(i)], row - kRecord);
        }
    }
    return image;
}

} // namespace

const char* HostileLayoutName(HostileLayout layout) {
    switch (layout) {
    case HostileLayout::Sparse:
        return "sparse";
    case HostileLayout::Straddling:
        return "straddling";
    case HostileLayout::Woven:
        return "woven";
    }
    return "";
}

bool HostileLayoutByName(const char* name, HostileLayout& layout) {
    for (const HostileLayout candidate : kHostileLayouts) {
        if (std::strcmp(name, HostileLayoutName(candidate)) == 0) {
            layout = candidate;
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> MakeHostileImage(HostileLayout layout, std::uint64_t bytes) {
    if (bytes > 0x7FFFFFFF) {
        return {};
    }
    switch (layout) {
    case HostileLayout::Sparse:
        return Sparse(bytes, false);
    case HostileLayout::Straddling:
        return Sparse(bytes, true);
    case HostileLayout::Woven:
        return Woven(bytes);
    }
    return {};
}

int HostileDisksA(HostileLayout) {
    return kDisks;
}

} // namespace d88w
