// Every lookup starts at its track and walks sector headers until it finds its ID; the walk
// stops only at a header whose count equals its position plus one, a count of 0, or the end of
// the file, never at the end of the disk. Track offsets must lie inside their own disk, but the
// walk runs on past it. The layouts below use that.
#include "HostileLayouts.h"

#include <cstring>

namespace d88w {
namespace {

constexpr std::uint32_t kHeader = 0x2B0;
constexpr std::uint32_t kRecord = 16;
constexpr std::uint32_t kSector = kRecord + 256;
constexpr int kDisks = 64;
constexpr std::uint32_t kRecordsPerHeader = kHeader / kRecord;
static_assert(kHeader % kRecord == 0, "headers must stay on the walk's 16-byte records");

// The tracks the tool reads.
constexpr int kUsedTracks[] = {72, 73, 74, 75, 79};
// Every other entry holds this: its low half, read as a count, stops no walk this short, its
// high half, read as a data size, is 0, and it lies outside the disk, so it stays an absent track.
constexpr std::uint32_t kUnusedEntry = 0xFFFF;

// A count of 1 ends a walk only at its first record, 0xFFFF only at its 65,535th.
constexpr std::uint16_t kCountNotFirst = 1;
constexpr std::uint16_t kCountAnywhere = 0xFFFF;
static_assert(kRecordsPerHeader * kDisks < 0xFFFF - 1, "the headers must lie before 0xFFFF");

// Track 73's entry sits where a record's count is read (the fourth byte group of record 20 of
// the header): its value kHeader must not be one more than any position that record takes in
// the earlier disks' walks, 20 + 43 m.
constexpr std::uint32_t kTrack73Record = (0x20 + 4 * 73 - 4) / kRecord;
static_assert((0x20 + 4 * 73 - 4) % kRecord == 0, "track 73's entry is a record's count");
static_assert((kHeader - 1 - kTrack73Record) % kRecordsPerHeader != 0,
              "track 73's entry would end a walk");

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

// The wanted sectors at `at` (from the `from`th on), with the identification "DA", each ending
// no walk after its first record.
void PutWanted(Image& image, std::size_t at, std::size_t from = 0, std::uint16_t count = 1) {
    const std::vector<Id> ids = WantedSectors();
    for (std::size_t i = from; i < ids.size(); ++i) {
        const Id& id = ids[i];
        image[at] = static_cast<std::uint8_t>(id.track / 2);
        image[at + 1] = static_cast<std::uint8_t>(id.track % 2);
        image[at + 2] = static_cast<std::uint8_t>(id.r);
        image[at + 3] = 1;
        PutLE(image, at + 4, count, 2);
        PutLE(image, at + 14, 256, 2);
        image[at + 16] = 'D';
        image[at + 17] = 'A';
        at += kSector;
    }
}

std::size_t WantedBytes() {
    return WantedSectors().size() * kSector;
}

// A disk header of size `size` whose used tracks start `trackOffset` into the disk. Read by the
// earlier disks' walks (in the chain) as 43 sector headers: record 0 (the name) takes a count
// that never ends a walk there; its ID "WRST" and the others' (0x00, 0xB0 or 0xFF first) match
// no wanted sector; every data size is 0 (name bytes, the high half of the size, the high
// halves of the entries).
void PutDiskHeader(Image& image, std::size_t at, std::uint32_t size, std::uint32_t trackOffset) {
    std::memcpy(&image[at], "WRST", 4);
    PutLE(image, at + 4, kCountAnywhere, 2);
    PutLE(image, at + 0x10 + 4, kCountAnywhere, 2); // reserved bytes, read as record 1's count
    PutLE(image, at + 0x1C, size, 4);
    for (int track = 0; track < 164; ++track) {
        PutLE(image, at + 0x20 + 4 * static_cast<std::size_t>(track), kUnusedEntry, 4);
    }
    for (const int track : kUsedTracks) {
        PutLE(image, at + 0x20 + 4 * static_cast<std::size_t>(track), trackOffset, 4);
    }
}

// An empty record that matches no lookup: C 255.
void PutFiller(Image& image, std::size_t at, std::uint16_t count, std::uint16_t dataSize) {
    image[at] = 0xFF;
    PutLE(image, at + 4, count, 2);
    PutLE(image, at + 14, dataSize, 2);
}

Image Chain(std::uint64_t bytes, bool staggered) {
    const std::uint64_t fixed = kDisks * kHeader + WantedBytes();
    if (bytes < fixed + kRecord) {
        return {};
    }
    const std::uint64_t chain = (bytes - fixed) / kRecord;
    Image image(fixed + chain * kRecord, 0);
    for (int disk = 0; disk < kDisks; ++disk) {
        PutDiskHeader(image, disk * std::size_t{kHeader}, kHeader, kHeader);
    }
    std::size_t start = kDisks * std::size_t{kHeader};
    if (staggered) {
        // Every disk's walks meet the identification sector first, so every disk is a Disk A;
        // it is the first record of the last disk's walk.
        PutWanted(image, start, 0, kCountAnywhere);
        start += kSector;
    }
    for (std::uint64_t i = 0; i < chain; ++i) {
        // The chain's first record is the first of the last disk's walk.
        PutFiller(image, start + i * kRecord,
                  i == 0 && !staggered ? kCountAnywhere : kCountNotFirst, 0);
    }
    if (staggered) {
        // Disk k's walks reach chain record j at position j + 1 + 43 (63 - k); the record at
        // j_k takes the count that stops them there, spread over the chain as far as a count
        // can name. Only disk 63's walks go on to the files' sectors.
        const std::uint64_t reach = chain < 0xF000 ? chain : 0xF000;
        for (int disk = 0; disk < kDisks - 1 && reach > 2; ++disk) {
            const std::uint64_t j = 1 + (reach - 2) * static_cast<std::uint64_t>(disk + 1) / kDisks;
            const std::uint64_t position = j + 1 + kRecordsPerHeader * (kDisks - 1 - disk);
            if (position + 1 <= 0xFFFF) {
                PutLE(image, start + j * kRecord + 4, static_cast<std::uint32_t>(position + 1), 2);
            }
        }
        PutWanted(image, start + chain * kRecord, 1);
    } else {
        PutWanted(image, start + chain * kRecord);
    }
    return image;
}

// Disk k: a header and one record, at k (kHeader + kRecord); its tracks start at that record,
// whose data leads to path k at the end of the disks, 16 k bytes in. Every path steps 64
// records at a time, so the paths lie side by side and never meet, until the last record of
// each leads to the sectors after them all.
Image Interleaved(std::uint64_t bytes) {
    constexpr std::uint32_t disk = kHeader + kRecord;
    constexpr std::uint32_t stride = kDisks * kRecord;
    const std::uint64_t area = kDisks * std::uint64_t{disk};
    if (bytes < area + stride + WantedBytes() + stride) {
        return {};
    }
    const std::uint64_t steps = (bytes - area - WantedBytes()) / stride;
    Image image(area + steps * stride + WantedBytes(), 0);
    const std::size_t paths = area;
    const std::size_t wanted = paths + steps * stride;
    for (int k = 0; k < kDisks; ++k) {
        const std::size_t at = k * std::size_t{disk};
        PutDiskHeader(image, at, disk, kHeader);
        const std::size_t record = at + kHeader;
        const std::size_t first = paths + static_cast<std::size_t>(k) * kRecord;
        PutFiller(image, record, kCountAnywhere,
                  static_cast<std::uint16_t>(first - record - kRecord));
        for (std::uint64_t i = 0; i < steps; ++i) {
            const std::size_t here = first + i * stride;
            const std::size_t next = i + 1 < steps ? here + stride : wanted;
            PutFiller(image, here, kCountNotFirst,
                      static_cast<std::uint16_t>(next - here - kRecord));
        }
    }
    PutWanted(image, wanted);
    return image;
}

} // namespace

const char* HostileLayoutName(HostileLayout layout) {
    switch (layout) {
    case HostileLayout::Chain:
        return "chain";
    case HostileLayout::Interleaved:
        return "interleaved";
    case HostileLayout::Staggered:
        return "staggered";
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
    case HostileLayout::Chain:
        return Chain(bytes, false);
    case HostileLayout::Interleaved:
        return Interleaved(bytes);
    case HostileLayout::Staggered:
        return Chain(bytes, true);
    }
    return {};
}

int HostileDisksA(HostileLayout) {
    return kDisks;
}

} // namespace d88w
