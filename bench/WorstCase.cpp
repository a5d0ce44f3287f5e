// The hostile image that makes d88cut's run as long as an image of a given size can.
//
// Every lookup seeks to its track and walks sector headers until it finds its ID; the walk
// stops only at a header whose count equals its position plus one, a count of 0, or the end of
// the file, never at the end of the disk. Track offsets must lie inside their own disk, but the
// walk runs on past it. So:
//
// - 64 disks, the most the tool indexes, each one bare header whose size leads to the next;
//   every track the tool reads (72 to 75 and 79) starts right after the header, inside the disk.
// - The walk of disk k runs on through the later disks' headers, read as sector headers (their
//   bytes are chosen so that none ends the walk or matches a wanted ID), then through a chain of
//   empty 16-byte headers with data size 0 and an ID that never matches, filling the file.
// - At the very end, the 44 sectors the tool wants, with the identification "DA": every disk is
//   a Disk A and every one of its 44 lookups walks nearly the whole file.
//
// That is 64 x 44 walks, each of the whole file but the headers before its start: on 1 MiB
// about 2% short of 64 x 44 walks of the whole file, less on larger images (disks whose headers
// overlap could close that gap, for no real difference).
#include "WorstCase.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kHeader = 0x2B0;
constexpr std::uint32_t kRecord = 16;
constexpr std::uint32_t kSector = kRecord + 256;
constexpr int kDisks = 64;
constexpr std::uint32_t kRecordsPerHeader = kHeader / kRecord;
static_assert(kHeader % kRecord == 0, "headers must stay on the walk's 16-byte records");

// The tracks the tool reads; each entry holds kHeader, the offset just past the header.
constexpr int kUsedTracks[] = {72, 73, 74, 75, 79};
// Every other entry holds this: its low half, read as a count, stops no walk this short, its
// high half, read as a data size, is 0, and it lies outside the disk, so it stays an absent track.
constexpr std::uint32_t kUnusedEntry = 0xFFFF;

// Where a walk stops, a record's count must not say "last": a count of 1 ends a walk only at
// its first record, 0xFFFF only at its 65,535th, past every header this image puts in front
// of the chain.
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

void PutLE(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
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

// A disk header of size kHeader, read by the earlier disks' walks as 43 sector headers: record
// 0 (the name) is the first record of the walk before, so it takes a count that never ends a
// walk there; its ID "WRST" and the others' (0x00, 0xB0 or 0xFF first) match no wanted sector;
// every data size is 0 (name bytes, the high half of the size, the high halves of the entries).
std::vector<std::uint8_t> DiskHeader() {
    std::vector<std::uint8_t> header(kHeader, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>("WRST"[i]);
    }
    PutLE(header, 4, kCountAnywhere, 2);
    PutLE(header, 0x10 + 4, kCountAnywhere, 2); // reserved bytes, read as record 1's count
    PutLE(header, 0x1C, kHeader, 4);
    for (int track = 0; track < 164; ++track) {
        PutLE(header, 0x20 + 4 * static_cast<std::size_t>(track), kUnusedEntry, 4);
    }
    for (const int track : kUsedTracks) {
        PutLE(header, 0x20 + 4 * static_cast<std::size_t>(track), kHeader, 4);
    }
    return header;
}

} // namespace

std::uint64_t WriteWorstCaseImage(const std::string& path, std::uint32_t mib) {
    const std::vector<Id> wanted = WantedSectors();
    const std::uint64_t total = std::uint64_t{mib} << 20;
    const std::uint64_t fixed = kDisks * kHeader + wanted.size() * kSector;
    if (total < fixed + kRecord || total > 0x7FFFFFFF) {
        return 0;
    }
    const std::uint64_t chain = (total - fixed) / kRecord;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const std::vector<std::uint8_t> header = DiskHeader();
    bool ok = true;
    for (int disk = 0; ok && disk < kDisks; ++disk) {
        ok = std::fwrite(header.data(), 1, kHeader, file) == kHeader;
    }
    std::vector<std::uint8_t> record(kRecord, 0);
    record[0] = 0xFF; // C 255: no lookup of the tool asks for it
    for (std::uint64_t i = 0; ok && i < chain; ++i) {
        // The chain's first record is the first of the last disk's walk.
        PutLE(record, 4, i == 0 ? kCountAnywhere : kCountNotFirst, 2);
        ok = std::fwrite(record.data(), 1, kRecord, file) == kRecord;
    }
    std::vector<std::uint8_t> sector(kSector, 0);
    for (std::size_t i = 0; ok && i < wanted.size(); ++i) {
        sector[0] = static_cast<std::uint8_t>(wanted[i].track / 2);
        sector[1] = static_cast<std::uint8_t>(wanted[i].track % 2);
        sector[2] = static_cast<std::uint8_t>(wanted[i].r);
        sector[3] = 1;
        PutLE(sector, 4, kCountNotFirst, 2);
        PutLE(sector, 14, 256, 2);
        sector[16] = 'D';
        sector[17] = 'A';
        ok = std::fwrite(sector.data(), 1, kSector, file) == kSector;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        return 0;
    }
    // Disk k's walks pass the 63 - k later headers and the chain, then the wanted sectors up
    // to their own; over all 64 disks and the 44 lookups of each:
    std::uint64_t headers = 0;
    for (int disk = 0; disk < kDisks; ++disk) {
        const std::uint64_t before = (kDisks - 1 - disk) * std::uint64_t{kRecordsPerHeader} + chain;
        headers += wanted.size() * before + wanted.size() * (wanted.size() + 1) / 2;
    }
    return headers;
}
