// The hostile image that makes d88cut's run as long as an image of a given size can.
//
// Every lookup seeks to its track and walks sector headers until it finds its ID; the walk
// only stops at a header whose count equals its position plus one, a count of 0, or the end of
// the file. So:
//
// - Disk 0 (offset 0) states a size X reaching to disk 1's header at the end of the file;
//   disk 1 states the size 0, so the index repeats it up to its limit: 64 disks, every one a
//   Disk A.
// - Every track the tool reads (72 to 75 and 79) starts at the same place: a chain of empty
//   16-byte headers with data size 0 and an ID that never matches, whose counts never end the
//   walk, followed by the 44 sectors the tool wants. Disk 1 reaches the chain through negative
//   track offsets, which the signed track check lets through.
//
// Each of the 64 x 44 lookups then walks the whole chain: the largest scan the image's size
// allows.
#include "WorstCase.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kHeader = 0x2B0;
constexpr std::uint32_t kSector = 16 + 256;
constexpr std::uint32_t kStopAt = 65534; // position where a count of 0xFFFF would stop

void PutLE(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A count that never ends the walk at this position.
std::uint16_t SafeCount(std::uint64_t position) {
    return position < kStopAt ? 0xFFFF : 1;
}

struct Id {
    int track;
    int r;
};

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

std::vector<std::uint8_t> DiskHeader(std::uint32_t size, std::uint32_t chainOffset) {
    std::vector<std::uint8_t> header(kHeader, 0);
    PutLE(header, 0x1C, size, 4);
    for (const int track : {72, 73, 74, 75, 79}) {
        PutLE(header, 0x20 + 4 * static_cast<std::size_t>(track), chainOffset, 4);
    }
    return header;
}

} // namespace

std::uint64_t WriteWorstCaseImage(const std::string& path, std::uint32_t mib) {
    const std::vector<Id> wanted = WantedSectors();
    const std::uint64_t total = std::uint64_t{mib} << 20;
    const std::uint64_t fixed = 2 * kHeader + wanted.size() * kSector;
    if (total < fixed + 16 || total > 0x7FFFFFFF) {
        return 0;
    }
    const std::uint64_t chainHeaders = (total - fixed) / 16;
    const auto secondDisk =
        static_cast<std::uint32_t>(kHeader + chainHeaders * 16 + wanted.size() * kSector);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    bool ok = std::fwrite(DiskHeader(secondDisk, kHeader).data(), 1, kHeader, file) == kHeader;

    std::vector<std::uint8_t> record(16, 0);
    record[0] = 0xFF; // C 255: no lookup of the tool asks for it
    for (std::uint64_t position = 0; ok && position < chainHeaders; ++position) {
        PutLE(record, 4, SafeCount(position), 2);
        ok = std::fwrite(record.data(), 1, 16, file) == 16;
    }
    std::vector<std::uint8_t> sector(kSector, 0);
    for (std::size_t i = 0; ok && i < wanted.size(); ++i) {
        sector[0] = static_cast<std::uint8_t>(wanted[i].track / 2);
        sector[1] = static_cast<std::uint8_t>(wanted[i].track % 2);
        sector[2] = static_cast<std::uint8_t>(wanted[i].r);
        sector[3] = 1;
        PutLE(sector, 4, SafeCount(chainHeaders + i), 2);
        PutLE(sector, 14, 256, 2);
        sector[16] = 'D';
        sector[17] = 'A';
        ok = std::fwrite(sector.data(), 1, kSector, file) == kSector;
    }
    // Disk 1: size 0, and its tracks reach back to the chain at 0x2B0 (negative offsets).
    const std::uint32_t back = kHeader - secondDisk;
    ok = ok && std::fwrite(DiskHeader(0, back).data(), 1, kHeader, file) == kHeader;
    ok = std::fclose(file) == 0 && ok;
    return ok ? chainHeaders : 0;
}
