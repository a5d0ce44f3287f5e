// The reader against the plain walk (PlainWalk.h) on many generated images: the hostile layouts
// at small sizes, record soups whose walks meet and part at every turn, and damaged set images.
// Built twice: once as shipped and once with the working sizes shrunk (D88IMAGE_SMALL_TABLES),
// so that blocks straddle headers, sweeps are evicted and lanes run out on these small files.
#include "HostileLayouts.h"
#include "PlainWalk.h"
#include "TestSupport.h"

#include "D88Image.h"

#include <random>

namespace {

using namespace testsupport;

struct Lookup {
    std::int32_t track;
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
};

std::uint8_t g_got[70000];
std::uint8_t g_want[70000];

// Every answer of the reader for `lookups` on the selected disk, compared with the plain walk's.
void CompareLookups(D88Image& image, PlainWalk& plain, const std::vector<Lookup>& lookups,
                    const std::string& where) {
    for (const Lookup& l : lookups) {
        const std::string what = where + " track " + std::to_string(l.track) + " C " +
                                 std::to_string(l.c) + " H " + std::to_string(l.h) + " R " +
                                 std::to_string(l.r) + " N " + std::to_string(l.n);
        for (const std::int32_t capacity : {7, 70000}) {
            const std::int32_t got = image.ReadSector(l.track, l.c, l.h, l.r, l.n, g_got, capacity);
            const std::int32_t want =
                plain.ReadSector(l.track, l.c, l.h, l.r, l.n, g_want, capacity);
            ASSERT_EQ(got, want) << what << " capacity " << capacity;
            ASSERT_EQ(std::memcmp(g_got, g_want, static_cast<std::size_t>(got)), 0) << what;
        }
        SectorHeader header;
        const bool found = image.ReadSectorHeader(l.track, l.c, l.h, l.r, l.n, header);
        const std::int64_t at = plain.Find(l.track, l.c, l.h, l.r, l.n);
        ASSERT_EQ(found, at >= 0) << what;
        if (found) {
            ASSERT_EQ(std::memcmp(header.bytes, plain.Header(at), 16), 0) << what;
        }
        const std::int32_t length = 3000;
        ASSERT_EQ(image.ReadSectors(l.track, l.c, l.h, l.r, l.n, g_got, length),
                  plain.ReadSectors(l.track, l.c, l.h, l.r, l.n, g_want, length))
            << what << " run";
    }
}

void CompareListings(D88Image& image, PlainWalk& plain, const std::string& where) {
    static std::int64_t gotAt[1100];
    static std::int64_t wantAt[1100];
    for (std::int32_t track = -1; track <= 164; ++track) {
        for (const std::int32_t capacity : {4, 9, 64, 4400}) {
            const std::int32_t got = image.ReadTrackIds(track, g_got, capacity, gotAt);
            const std::int32_t want = plain.ReadTrackIds(track, g_want, capacity, wantAt);
            ASSERT_EQ(got, want) << where << " track " << track << " capacity " << capacity;
            ASSERT_EQ(std::memcmp(g_got, g_want, static_cast<std::size_t>(got)), 0);
            for (std::int32_t i = 0; i < got / 4; ++i) {
                ASSERT_EQ(gotAt[i], wantAt[i]) << where << " track " << track << " ID " << i;
            }
        }
    }
}

// The lookups of d88cut's run, and for each present track of the disk the IDs its first
// headers hold and one that no header holds; with `small`, on every eighth track also every ID
// of C 0 to 2, H 0 and 1, R 0 to 4, N 0 and 1 (a soup's), found past a listing's end or not.
std::vector<Lookup> LookupsFor(PlainWalk& plain, bool small = false) {
    std::vector<Lookup> lookups;
    lookups.push_back({79, 39, 1, 16, 1});
    for (const std::int32_t track : {72, 73, 74, 75}) {
        for (std::int32_t r = 1; r <= 16; ++r) {
            lookups.push_back({track, track / 2, track % 2, r, 1});
        }
    }
    static std::int64_t at[32];
    for (std::int32_t track = 0; track < 164; ++track) {
        const std::int32_t ids = plain.ReadTrackIds(track, g_want, 4 * 32, at) / 4;
        for (std::int32_t i = 0; i < ids; ++i) {
            const std::uint8_t* id = g_want + 4 * i;
            lookups.push_back({track, id[0], id[1], id[2], id[3]});
        }
        if (ids > 0) {
            lookups.push_back({track, 0xFE, 0, 1, 1});
            lookups.push_back({track, track / 2, track % 2, 256, 1});
        }
        for (std::int32_t id = 0; small && track % 8 == 0 && id < 3 * 2 * 5 * 2; ++id) {
            lookups.push_back({track, id % 3, id / 3 % 2, id / 6 % 5, id / 30});
        }
    }
    return lookups;
}

// Opens `bytes` with the reader and compares it with the plain walk on `disks` (all when empty),
// in order and then again the other way round, when the sweeps' records answer.
void Compare(const Bytes& bytes, const std::string& where, std::vector<std::int32_t> disks = {},
             bool listings = true, bool small = false) {
    ScratchDir dir;
    const std::string path = dir.Write("image.d88", bytes);
    D88Image image;
    ASSERT_TRUE(image.Open(path.c_str()));
    PlainWalk plain(bytes);
    ASSERT_EQ(image.GetDiskCount(), plain.GetDiskCount()) << where;
    if (disks.empty()) {
        for (std::int32_t disk = 0; disk < plain.GetDiskCount(); ++disk) {
            disks.push_back(disk);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::int32_t disk : disks) {
            ASSERT_EQ(image.SelectDisk(disk), plain.SelectDisk(disk));
            image.SetGeometry(1, 16);
            plain.SetGeometry(1, 16);
            const std::string at = where + " disk " + std::to_string(disk);
            CompareLookups(image, plain, LookupsFor(plain, small), at);
            if (listings) {
                CompareListings(image, plain, at);
            }
        }
        std::reverse(disks.begin(), disks.end());
    }
}

void PutLE(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Two walks one position apart in one group: disk 0's track starts at disk 1's header, read as
// a record that leads to disk 1's track, so disk 0 arrives there at position 1 and disk 1 at 0.
// The next record's count of 2 stops disk 1's walk only; disk 0's goes on to the sector.
TEST(ReaderReference, WalksOnePositionApartPartAtACount) {
    constexpr int kTrack = 72;
    Bytes bytes(2 * 0x2B0 + 3 * 16 + 256, 0);
    PutLE(bytes, 0x1C, 0x2B0, 4);
    PutLE(bytes, 0x20 + 4 * kTrack, 0x2B0, 4); // at the disk's very end: disk 1's header
    const std::size_t disk1 = 0x2B0;
    bytes[disk1] = 0xFE; // the ID of disk 1's header read as a record
    PutLE(bytes, disk1 + 4, 0xFFFF, 2);
    PutLE(bytes, disk1 + 14, 0x2B0 - 16, 2);
    PutLE(bytes, disk1 + 0x1C, static_cast<std::uint32_t>(bytes.size() - disk1), 4);
    PutLE(bytes, disk1 + 0x20 + 4 * kTrack, 0x2B0, 4);
    std::size_t at = disk1 + 0x2B0;
    for (const std::uint32_t count : {0xFFFFu, 2u}) {
        bytes[at] = 0xFE;
        PutLE(bytes, at + 4, count, 2);
        at += 16;
    }
    bytes[at] = kTrack / 2;
    bytes[at + 1] = kTrack % 2;
    bytes[at + 2] = 5;
    bytes[at + 3] = 1;
    PutLE(bytes, at + 4, 0xFFFF, 2);
    PutLE(bytes, at + 14, 256, 2);
    PlainWalk plain(bytes);
    ASSERT_EQ(plain.GetDiskCount(), 2);
    for (std::int32_t disk = 0; disk < 2; ++disk) {
        plain.SelectDisk(disk);
        EXPECT_EQ(plain.Find(kTrack, kTrack / 2, kTrack % 2, 5, 1) >= 0, disk == 0) << disk;
    }
    Compare(bytes, "one position apart");
}

TEST(ReaderReference, HostileLayoutsAtSmallSizes) {
    for (const d88w::HostileLayout layout : d88w::kHostileLayouts) {
        for (const std::uint64_t size : {60000, 100000}) {
            const Bytes bytes = d88w::MakeHostileImage(layout, size);
            ASSERT_FALSE(bytes.empty());
            const std::string where =
                std::string(d88w::HostileLayoutName(layout)) + " " + std::to_string(size);
            Compare(bytes, where, {0, 1, 62, 63}, false);
        }
    }
}

// Disks back to back over a soup of records with small IDs, counts and data sizes, and track
// tables pointing anywhere into it: walks from different disks and tracks meet at different
// positions, counts stop some of them and not others, and a count of 0 ends lookups but not
// listings.
Bytes Soup(std::mt19937& random) {
    const auto pick = [&random](std::uint32_t below) {
        return static_cast<std::uint32_t>(random() % below);
    };
    const std::uint32_t disks = 1 + pick(6);
    const std::uint32_t records = 16 + pick(400);
    Bytes bytes(disks * 0x2B0 + records * 16 + pick(40), 0);
    std::size_t at = disks * 0x2B0;
    while (at + 16 <= bytes.size()) {
        bytes[at] = static_cast<std::uint8_t>(pick(3));
        bytes[at + 1] = static_cast<std::uint8_t>(pick(2));
        bytes[at + 2] = static_cast<std::uint8_t>(pick(5));
        bytes[at + 3] = static_cast<std::uint8_t>(pick(2));
        const std::uint32_t counts[] = {0, 1, 2, 3, 5, 8, 13, 0xFFFF, pick(40)};
        const std::uint32_t count = pick(10) == 0 ? 0 : counts[1 + pick(8)];
        bytes[at + 4] = static_cast<std::uint8_t>(count);
        bytes[at + 5] = static_cast<std::uint8_t>(count >> 8);
        const std::uint32_t size = pick(3) == 0 ? 0 : 16 * pick(6) + (pick(8) == 0 ? pick(16) : 0);
        bytes[at + 14] = static_cast<std::uint8_t>(size);
        bytes[at + 15] = static_cast<std::uint8_t>(size >> 8);
        at += 16 + (pick(4) == 0 ? size : 0);
    }
    const std::uint32_t area = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t disk = 0; disk < disks; ++disk) {
        const std::size_t header = disk * 0x2B0;
        // The last disk reaches to the end; the others are bare headers.
        const std::uint32_t size =
            disk + 1 < disks ? 0x2B0 : area - static_cast<std::uint32_t>(header);
        for (int i = 0; i < 4; ++i) {
            bytes[header + 0x1C + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        for (int track = 0; track < 164; ++track) {
            // Inside the disk or not: later disks' entries reach past their own bare header.
            const std::uint32_t target =
                disks * 0x2B0 + 16 * pick(records) + (pick(6) == 0 ? pick(16) : 0);
            const std::uint32_t entry =
                pick(5) == 0 ? 0 : target - static_cast<std::uint32_t>(header);
            for (int i = 0; i < 4; ++i) {
                bytes[header + 0x20 + 4 * track + i] = static_cast<std::uint8_t>(entry >> (8 * i));
            }
        }
    }
    return bytes;
}

TEST(ReaderReference, RecordSoups) {
    std::mt19937 random(20240601);
    for (int i = 0; i < 120; ++i) {
        Compare(Soup(random), "soup " + std::to_string(i), {}, true, true);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(ReaderReference, DamagedSetImages) {
    std::mt19937 random(7);
    const Bytes set = d88w::WriteImage(
        {d88w::CompactSetDisk('A'), d88w::CompactSetDisk('B'), d88w::CompactSetDisk('A')});
    for (int i = 0; i < 60; ++i) {
        Bytes bytes = set;
        const int damage = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < damage; ++d) {
            const std::size_t at = random() % bytes.size();
            // Mostly the counts and data sizes of sector headers, which steer the walks.
            bytes[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : random() % 20);
        }
        if (random() % 4 == 0) {
            bytes.resize(random() % bytes.size());
        }
        Compare(bytes, "damaged " + std::to_string(i));
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
