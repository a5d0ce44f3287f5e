// Finding sectors by ID, reading runs across tracks and listing a track's IDs.
#include "ReaderFixture.h"

#include <algorithm>
#include <cstdio>

using namespace testsupport;

// This file's suite, on the shared fixture.
using ReaderSectorsTest = ReaderTest;
using d88w::Disk;
using d88w::PatternData;
using d88w::Sector;

namespace {

std::vector<Sector> FullTrack(int track) {
    std::vector<Sector> sectors;
    for (int r = 1; r <= 16; ++r) {
        sectors.push_back(MakeSector(track, r, 256));
    }
    return sectors;
}

Bytes Read(D88Image& image, int track, int c, int h, int r, int n, std::int32_t capacity) {
    Bytes buffer(static_cast<std::size_t>(capacity) + 1, 0xEE);
    const std::int32_t got = image.ReadSector(track, c, h, r, n, buffer.data(), capacity);
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

Bytes ReadRun(D88Image& image, int track, int c, int h, int r, std::int32_t length, int n = 1) {
    Bytes buffer(static_cast<std::size_t>(length) + 1, 0xEE);
    const std::int32_t got = image.ReadSectors(track, c, h, r, n, buffer.data(), length);
    EXPECT_EQ(buffer[static_cast<std::size_t>(length)], 0xEE) << "wrote past length";
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

Bytes ReadIds(D88Image& image, int track, std::int32_t capacity) {
    Bytes buffer(static_cast<std::size_t>(capacity) + 4, 0xEE);
    const std::int32_t got = image.ReadTrackIds(track, buffer.data(), capacity);
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

Bytes IdsOf(const std::vector<Sector>& sectors) {
    Bytes ids;
    for (const Sector& s : sectors) {
        ids.insert(ids.end(), {s.c, s.h, s.r, s.n});
    }
    return ids;
}

// The interleave of the X1 turbo CP/M sample: 1, 14, 11, ...
std::vector<Sector> InterleavedTrack(int track) {
    std::vector<Sector> sectors;
    for (const int r : {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4}) {
        sectors.push_back(MakeSector(track, r, 256));
    }
    return sectors;
}

} // namespace

// --- The track check --------------------------------------------------------------------------

namespace {

struct TrackCase {
    const char* what;
    int track;
    bool found;
};

D88CUT_PRINTS_AS_WHAT(TrackCase)

class TrackCheck : public ReaderTest, public ::testing::WithParamInterface<TrackCase> {
protected:
    void SetUp() override {
        Disk disk;
        disk.tracks[0] = d88w::Track{{MakeSector(0, 1, 256)}};
        disk.tracks[2] = d88w::Track{{MakeSector(2, 1, 256)}};
        disk.tracks[3] = d88w::Track{{MakeSector(3, 1, 256)}};
        disk.tracks[163] = d88w::Track{{MakeSector(163, 1, 256)}};
        // Track 2 begins exactly at the stated disk size, which still counts as inside; tracks
        // 3 and 163 begin past it.
        disk.diskSize = TrackOffsetIn(d88w::WriteDisk(disk), 2);
        // The second disk of its file, of a 2HD media type: neither its offset nor any other
        // field of it is 0, so a track number outside the table can never pass for an absent
        // track by luck.
        disk.mediaType = 0x20;
        OpenDisks({Disk{}, disk});
        ASSERT_TRUE(m_image.SelectDisk(1));
    }
};

} // namespace

TEST_P(TrackCheck, DecidesWhetherTheTrackIsRead) {
    const int track = GetParam().track;
    const int expected = GetParam().found ? 256 : 0;
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(track, track / 2, track % 2, 1, 1, buffer, 256), expected);
    EXPECT_EQ(m_image.ReadTrackIds(track, buffer, 64), expected == 0 ? 0 : 4);
    d88::SectorHeader header;
    EXPECT_EQ(m_image.ReadSectorHeader(track, track / 2, track % 2, 1, 1, header),
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackCheck,
    ::testing::Values(TrackCase{"present", 0, true}, TrackCase{"last index", 163, false},
                      TrackCase{"past the table", 164, false}, TrackCase{"negative", -1, false},
                      TrackCase{"absent", 1, false}, TrackCase{"at the disk size", 2, true},
                      TrackCase{"beyond the disk size", 3, false}),
    NamedByWhat());

TEST_F(ReaderSectorsTest, NothingIsReadBeforeASelectionOrOnAClosedImage) {
    OpenDisks({DiskWithTrack(0, {MakeSector(0, 1, 256)})});
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_EQ(m_image.ReadTrackIds(0, buffer, 4), 0);
    ASSERT_TRUE(m_image.SelectDisk(0));
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 256);
    ASSERT_TRUE(m_image.Open(nullptr));
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_EQ(m_image.ReadTrackIds(0, buffer, 4), 0);
}

TEST_F(ReaderSectorsTest, NegativeTrackOffsetsCountAsAbsent) {
    // Disk 1's track 0 entry is negative and points back into disk 0's track 0; its track 1
    // entry points before the start of the file. Neither is read.
    const Disk first = DiskWithTrack(0, {MakeSector(0, 1, 256)});
    const auto firstSize = static_cast<std::uint32_t>(d88w::WriteDisk(first).size());
    Disk second = DiskWithTrack(5, {MakeSector(5, 1, 256)});
    second.trackOffsets[0] =
        static_cast<std::uint32_t>(-static_cast<std::int64_t>(firstSize - 0x2B0));
    second.trackOffsets[1] = 0x80000000u;
    OpenDisks({first, second});
    ASSERT_TRUE(m_image.SelectDisk(1));
    std::uint8_t buffer[256];
    for (const int track : {0, 1}) {
        EXPECT_EQ(m_image.ReadSector(track, 0, track, 1, 1, buffer, 256), 0) << track;
        EXPECT_EQ(m_image.ReadTrackIds(track, buffer, 64), 0) << track;
    }
    EXPECT_EQ(m_image.ReadSector(5, 2, 1, 1, 1, buffer, 256), 256);
}

// --- ReadSector ---------------------------------------------------------------------------------

TEST_F(ReaderSectorsTest, StoredDataSizeDecidesWhatIsCopied) {
    OpenDisks(
        {DiskWithTrack(0, {MakeSector(0, 1, 128), MakeSector(0, 2, 512), MakeSector(0, 3, 256)})});
    ASSERT_TRUE(m_image.SelectDisk(0));
    EXPECT_TRUE(BytesEqual(PatternData(0, 1, 128), Read(m_image, 0, 0, 0, 1, 1, 256)));
    EXPECT_TRUE(BytesEqual(PatternData(0, 2, 256), Read(m_image, 0, 0, 0, 2, 1, 256)));
    // The 512-byte sector is skipped by its stored size, so the next one is still found.
    EXPECT_TRUE(BytesEqual(PatternData(0, 3, 256), Read(m_image, 0, 0, 0, 3, 1, 256)));
    EXPECT_TRUE(BytesEqual(PatternData(0, 3, 10), Read(m_image, 0, 0, 0, 3, 1, 10)));
    EXPECT_EQ(Read(m_image, 0, 0, 0, 3, 1, 0).size(), 0u);
}

TEST_F(ReaderSectorsTest, AllFourIdValuesMustMatch) {
    OpenDisks({DiskWithTrack(4, {MakeSector(4, 1, 256), MakeSector(4, 2, 256)})});
    ASSERT_TRUE(m_image.SelectDisk(0));
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(4, 2, 0, 2, 1, buffer, 256), 256);
    const int misses[][4] = {{3, 0, 2, 1},      {2, 1, 2, 1},       {2, 0, 3, 1},
                             {2, 0, 2, 2},      {2 + 256, 0, 2, 1}, {2, 0, 2 - 256, 1},
                             {2, 0, 2, 1 + 256}};
    for (const auto& id : misses) {
        EXPECT_EQ(m_image.ReadSector(4, id[0], id[1], id[2], id[3], buffer, 256), 0)
            << id[0] << " " << id[1] << " " << id[2] << " " << id[3];
    }
}

namespace {

// Where a track's scan ends: each case's lookups of sectors by ID on the track, found with their
// data or not found at all.
struct Lookup {
    int track;
    int c;
    int h;
    int r;
    bool found; // then its 256 bytes of pattern data, stored on track 2C + H
};

struct ScanCase {
    const char* what;
    Disk (*disk)();
    std::vector<Lookup> lookups;
    // The listing of the first lookup's track shows every header stored in it.
    bool listsEveryHeader;
};

D88CUT_PRINTS_AS_WHAT(ScanCase)

using ScanEnd = CaseTable<ReaderTest, ScanCase>;

} // namespace

TEST_P(ScanEnd, FindsTheSectorsBeforeItAndNoneAfter) {
    const Disk disk = GetParam().disk();
    OpenDisks({disk});
    ASSERT_TRUE(m_image.SelectDisk(0));
    for (const Lookup& l : GetParam().lookups) {
        SCOPED_TRACE("track " + std::to_string(l.track) + " R " + std::to_string(l.r));
        const Bytes expected = l.found ? PatternData(2 * l.c + l.h, l.r, 256) : Bytes{};
        EXPECT_TRUE(BytesEqual(expected, Read(m_image, l.track, l.c, l.h, l.r, 1, 256)));
    }
    if (GetParam().listsEveryHeader) {
        const int track = GetParam().lookups.front().track;
        EXPECT_TRUE(BytesEqual(IdsOf(disk.tracks[track]->sectors), ReadIds(m_image, track, 64)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanEnd,
    ::testing::Values(
        // Sectors stored after the 16th, past what the count admits, are not part of the track.
        ScanCase{"at the count of the header just read",
                 [] {
                     std::vector<Sector> sectors = FullTrack(6);
                     sectors.push_back(MakeSector(6, 17, 256));
                     for (Sector& s : sectors) {
                         s.count = 16;
                     }
                     return DiskWithTrack(6, sectors);
                 },
                 {{6, 3, 0, 16, true}, {6, 3, 0, 17, false}},
                 false},
        // Every header claims 1 000 sectors, so the scan runs on into the next track's records
        // and stops at the header whose count equals its position plus one.
        ScanCase{"carried on by disagreeing counts",
                 [] {
                     Disk disk = DiskWithTrack(0, FullTrack(0));
                     disk.tracks[1] = d88w::Track{FullTrack(1)};
                     for (Sector& s : disk.tracks[0]->sectors) {
                         s.count = 1000;
                     }
                     disk.tracks[1]->sectors[2].count = 19; // position 18 of the scan from track 0
                     return disk;
                 },
                 {{0, 0, 1, 2, true}, {0, 0, 1, 3, true}, {0, 0, 1, 4, false}},
                 false},
        // A header with count 0 ends the scan unmatched; the listing shows that header and goes
        // on past it.
        ScanCase{"at a header with count zero",
                 [] {
                     std::vector<Sector> sectors = FullTrack(0);
                     sectors[3].count = 0;
                     return DiskWithTrack(0, sectors);
                 },
                 {{0, 0, 0, 3, true}, {0, 0, 0, 4, false}, {0, 0, 0, 5, false}},
                 true}),
    NamedByWhat());

TEST_F(ReaderSectorsTest, DataCutOffByTheEndOfTheFileDeliversNothing) {
    Bytes bytes = d88w::WriteDisk(DiskWithTrack(0, {MakeSector(0, 1, 256), MakeSector(0, 2, 256)}));
    bytes.resize(bytes.size() - 1);
    OpenBytes(bytes);
    ASSERT_TRUE(m_image.SelectDisk(0));
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 256);
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 2, 1, buffer, 256), 0);
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 2, 1, buffer, 255), 255);
}

// --- ReadSectors --------------------------------------------------------------------------------

TEST_F(ReaderSectorsTest, RunsReadWholeSectorsThenThePartThatIsLeft) {
    OpenDisks({DiskWithTrack(0, FullTrack(0))});
    ASSERT_TRUE(m_image.SelectDisk(0));
    const Bytes expected = Concat({PatternData(0, 1, 256), PatternData(0, 2, 44)});
    EXPECT_TRUE(BytesEqual(expected, ReadRun(m_image, 0, 0, 0, 1, 300)));
    EXPECT_EQ(ReadRun(m_image, 0, 0, 0, 1, 0).size(), 0u);
}

namespace {

// Runs stepping from sector to sector by the geometry: R up to the last sector, then H, then C and
// the track with them.
struct Piece {
    int track; // sectors firstR to lastR of it, each `size` bytes of its pattern data
    int firstR;
    int lastR;
    std::size_t size;
};

struct RunCase {
    const char* what;
    Disk (*disk)();
    int firstSector; // the geometry
    int lastSector;
    int track; // where the run starts
    int c;
    int h;
    int r;
    int n;
    std::vector<Piece> expected;
};

D88CUT_PRINTS_AS_WHAT(RunCase)

using RunStepping = CaseTable<ReaderTest, RunCase>;

} // namespace

TEST_P(RunStepping, ReadsTheSectorsTheGeometryGivesInOrder) {
    const RunCase& run = GetParam();
    Bytes expected;
    for (const Piece& piece : run.expected) {
        for (int r = piece.firstR; r <= piece.lastR; ++r) {
            expected = Concat({expected, PatternData(piece.track, r, piece.size)});
        }
    }
    OpenDisks({run.disk()});
    ASSERT_TRUE(m_image.SelectDisk(0));
    m_image.SetGeometry(run.firstSector, run.lastSector);
    const auto length = static_cast<std::int32_t>(expected.size());
    EXPECT_TRUE(
        BytesEqual(expected, ReadRun(m_image, run.track, run.c, run.h, run.r, length, run.n)));
    ASSERT_TRUE(m_image.SelectDisk(0)); // the geometry belongs to the object, not the disk
    EXPECT_TRUE(
        BytesEqual(expected, ReadRun(m_image, run.track, run.c, run.h, run.r, length, run.n)));
}

namespace {

// The set's tracks of DRIVER and of the step from cylinder 39 to 40, interleaved.
Disk InterleavedSetTracks() {
    Disk disk;
    for (const int t : {72, 73, 79, 80}) {
        disk.tracks[t] = d88w::Track{InterleavedTrack(t)};
    }
    return disk;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, RunStepping,
    ::testing::Values(
        RunCase{"DRIVER across heads",
                InterleavedSetTracks,
                1,
                16,
                72,
                36,
                0,
                5,
                1,
                {{72, 5, 16, 256}, {73, 1, 1, 256}}},
        RunCase{"head 1 of cylinder 39 to head 0 of cylinder 40",
                InterleavedSetTracks,
                1,
                16,
                79,
                39,
                1,
                16,
                1,
                {{79, 16, 16, 256}, {80, 1, 1, 256}}},
        RunCase{"geometry 5 to 6",
                [] {
                    Disk disk;
                    disk.tracks[0] = d88w::Track{{MakeSector(0, 5, 256), MakeSector(0, 6, 256)}};
                    disk.tracks[1] = d88w::Track{{MakeSector(1, 5, 256)}};
                    return disk;
                },
                5,
                6,
                0,
                0,
                0,
                5,
                1,
                {{0, 5, 6, 256}, {1, 5, 5, 256}}},
        // The usual 2HD layout, 8 sectors of 1024 bytes (N 3) a track: from the last sector of
        // head 0 across head 1 to the middle of the next cylinder's second sector.
        RunCase{"1024-byte sectors across tracks",
                [] {
                    Disk disk;
                    for (int t = 0; t <= 2; ++t) {
                        disk.tracks[t] = d88w::Track{};
                        for (int r = 1; r <= 8; ++r) {
                            disk.tracks[t]->sectors.push_back(MakeSector(t, r, 1024, 3));
                        }
                    }
                    return disk;
                },
                1,
                8,
                0,
                0,
                0,
                8,
                3,
                {{0, 8, 8, 1024}, {1, 1, 8, 1024}, {2, 1, 1, 1024}, {2, 2, 2, 100}}}),
    NamedByWhat());

TEST_F(ReaderSectorsTest, ShortSectorEndsARunUnlessItIsTheLastChunk) {
    std::vector<Sector> sectors = FullTrack(0);
    sectors[2] = MakeSector(0, 3, 128);
    OpenDisks({DiskWithTrack(0, sectors)});
    ASSERT_TRUE(m_image.SelectDisk(0));
    std::uint8_t buffer[1024];
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, 1, buffer, 1024), 512);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, 1, buffer, 512 + 129), 512);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, 1, buffer, 512 + 128), 512 + 128);
}

TEST_F(ReaderSectorsTest, SizeCodesOutsideTheIntervalReadNothing) {
    // Each sector stores 128 bytes under its own size code, so only the interval decides.
    OpenDisks({DiskWithTrack(
        0, {MakeSector(0, 1, 128, 0), MakeSector(0, 2, 128, 23), MakeSector(0, 3, 128, 24)})});
    ASSERT_TRUE(m_image.SelectDisk(0));
    std::uint8_t buffer[128];
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, 0, buffer, 128), 128);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 2, 23, buffer, 128), 128);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 1, -1, buffer, 128), 0);
    EXPECT_EQ(m_image.ReadSectors(0, 0, 0, 3, 24, buffer, 128), 0);
}

// --- ReadTrackIds -------------------------------------------------------------------------------

TEST_F(ReaderSectorsTest, TrackIdsComeInStoredOrderAsFarAsTheyFit) {
    std::vector<Sector> sectors = InterleavedTrack(9);
    sectors[4].c = 77; // listed as stored, whatever the ID says
    OpenDisks({DiskWithTrack(9, sectors)});
    ASSERT_TRUE(m_image.SelectDisk(0));
    const Bytes all = IdsOf(sectors);
    EXPECT_TRUE(BytesEqual(all, ReadIds(m_image, 9, 64)));
    EXPECT_TRUE(BytesEqual(all, ReadIds(m_image, 9, 100)));
    EXPECT_TRUE(BytesEqual(Bytes(all.begin(), all.begin() + 8), ReadIds(m_image, 9, 8)));
    EXPECT_TRUE(BytesEqual(Bytes(all.begin(), all.begin() + 4), ReadIds(m_image, 9, 7)));
    EXPECT_EQ(ReadIds(m_image, 9, 3).size(), 0u);
}

// Listings that reach one file position read the same records from there: d88info lists each
// record once by its position, whichever disk's track reaches it.
TEST_F(ReaderSectorsTest, TrackIdsGiveEachHeadersFilePosition) {
    const Disk first = DiskWithTrack(0, {MakeSector(0, 1, 256)});
    const Disk second =
        DiskWithTrack(5, {MakeSector(5, 1, 128), MakeSector(5, 2, 0), MakeSector(5, 3, 256)});
    OpenDisks({first, second});
    ASSERT_TRUE(m_image.SelectDisk(1));
    const std::int64_t start =
        static_cast<std::int64_t>(d88w::WriteDisk(first).size() + d88w::kHeaderSize);
    std::uint8_t ids[16];
    std::int64_t positions[4] = {-1, -1, -1, -1};
    EXPECT_EQ(m_image.ReadTrackIds(5, ids, 8, positions), 8);
    EXPECT_EQ(positions[0], start);
    EXPECT_EQ(positions[1], start + 16 + 128);
    EXPECT_EQ(positions[2], -1); // no room for a third ID, so no position either
    EXPECT_EQ(m_image.ReadTrackIds(5, ids, sizeof ids, positions), 12);
    EXPECT_EQ(positions[2], start + 16 + 128 + 16);
    EXPECT_EQ(positions[3], -1);
}

// --- Whole sector headers -----------------------------------------------------------------------

TEST_F(ReaderSectorsTest, SectorHeaderIsHandedOutWholeForTheSectorReadSectorFinds) {
    Sector flagged = MakeSector(0, 2, 128);
    flagged.density = 0x40;
    flagged.deleted = 0x10;
    flagged.status = 0xB0;
    Sector ender = MakeSector(0, 3, 256);
    ender.count = 0; // ends every scan, so R 4 after it is found by neither call
    const Disk disk =
        DiskWithTrack(0, {MakeSector(0, 1, 256), flagged, ender, MakeSector(0, 4, 256)});
    OpenDisks({disk});
    ASSERT_TRUE(m_image.SelectDisk(0));

    d88::SectorHeader header;
    ASSERT_TRUE(m_image.ReadSectorHeader(0, 0, 0, 2, 1, header));
    const Bytes written = d88w::WriteDisk(disk);
    const std::size_t at = d88w::kHeaderSize + 16 + 256; // after R 1's header and data
    EXPECT_TRUE(BytesEqual(Bytes(written.begin() + static_cast<std::ptrdiff_t>(at),
                                 written.begin() + static_cast<std::ptrdiff_t>(at + 16)),
                           Bytes(header.bytes, header.bytes + 16)));
    EXPECT_EQ(header.GetDensity(), 0x40);
    EXPECT_EQ(header.GetDeletedMark(), 0x10);
    EXPECT_EQ(header.GetStatus(), 0xB0);
    EXPECT_EQ(header.GetDataSize(), 128);

    std::uint8_t buffer[256];
    for (const int r : {3, 4, 5}) {
        EXPECT_FALSE(m_image.ReadSectorHeader(0, 0, 0, r, 1, header)) << r;
        EXPECT_EQ(m_image.ReadSector(0, 0, 0, r, 1, buffer, 256), 0) << r;
    }
    EXPECT_FALSE(m_image.ReadSectorHeader(0, 0, 0, 2, 2, header)); // all four ID values count
}

// --- The limit of a lookup's walk ---------------------------------------------------------------

namespace {

struct LimitCase {
    const char* name;
    int records;     // in track 0, all empty but the wanted one
    int wantedAt;    // the wanted sector's place among them, from 0
    int count;       // the count every header holds (0xFFFF never stops a walk this short)
    int zeroCountAt; // a header with count 0 there, or -1
    bool found;
};

using LimitTest = CaseTable<ReaderTest, LimitCase>;

} // namespace

TEST_P(LimitTest, WantedSectorIsFoundWithinTheFirst256Headers) {
    const LimitCase& l = GetParam();
    std::vector<Sector> sectors;
    for (int i = 0; i < l.records; ++i) {
        Sector sector = MakeSector(0, i == l.wantedAt ? 7 : 200, 0);
        sector.count = static_cast<std::uint16_t>(i == l.zeroCountAt ? 0 : l.count);
        if (i == l.wantedAt) {
            sector.data = PatternData(0, 7, 256);
        }
        sectors.push_back(sector);
    }
    OpenDisks({DiskWithTrack(0, sectors)});
    ASSERT_TRUE(m_image.SelectDisk(0));
    const Bytes expected = l.found ? PatternData(0, 7, 256) : Bytes{};
    EXPECT_TRUE(BytesEqual(expected, Read(m_image, 0, 0, 0, 7, 1, 256)));
    EXPECT_TRUE(BytesEqual(expected, ReadRun(m_image, 0, 0, 0, 7, 256)));
    d88::SectorHeader header;
    EXPECT_EQ(m_image.ReadSectorHeader(0, 0, 0, 7, 1, header), l.found);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, LimitTest,
    ::testing::Values(LimitCase{"the 256th header", 300, 255, 0xFFFF, -1, true},
                      LimitCase{"the 257th header", 300, 256, 0xFFFF, -1, false},
                      LimitCase{"the first header", 300, 0, 0xFFFF, -1, true},
                      LimitCase{"the count stops at 200", 300, 200, 200, -1, false},
                      LimitCase{"the last header the count lets through", 300, 199, 200, -1, true},
                      LimitCase{"a count of 0 before it", 300, 100, 0xFFFF, 50, false},
                      LimitCase{"a count of 0 after it", 300, 100, 0xFFFF, 150, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// A walk that its counts never end runs on past its disk, through the next disk's records: the
// limit ends it there, so the first disk takes no sector of the second's as its own, while the
// second finds it from its own track's start.
TEST_F(ReaderSectorsTest, WalkIntoTheNextDiskStopsAtTheLimit) {
    constexpr int kFirstRecords = 250;
    std::vector<Sector> first;
    for (int i = 0; i < kFirstRecords; ++i) {
        Sector sector = MakeSector(74, 200, 0);
        sector.count = 0xFFFF;
        first.push_back(sector);
    }
    // The last record's data size covers the next disk's header, so the walk goes on at that
    // disk's first track.
    first.back().dataSize = static_cast<std::uint16_t>(d88w::kHeaderSize);
    std::vector<Sector> second;
    for (int r = 1; r <= 16; ++r) {
        Sector sector = MakeSector(74, r, 256);
        sector.count = 0xFFFF;
        second.push_back(sector);
    }
    const Disk a = DiskWithTrack(74, first);
    Disk b = DiskWithTrack(74, second);
    OpenDisks({a, b});
    ASSERT_EQ(m_image.GetDiskCount(), 2);
    // Disk 0 meets R r of disk 1 as its header 250 + r - 1: R 1 to 6 within the limit.
    ASSERT_TRUE(m_image.SelectDisk(0));
    for (int r = 1; r <= 16; ++r) {
        const Bytes expected = r <= 6 ? PatternData(74, r, 256) : Bytes{};
        EXPECT_TRUE(BytesEqual(expected, Read(m_image, 74, 37, 0, r, 1, 256))) << r;
    }
    EXPECT_EQ(ReadRun(m_image, 74, 37, 0, 1, 16 * 256).size(), 6u * 256);
    ASSERT_TRUE(m_image.SelectDisk(1));
    EXPECT_TRUE(BytesEqual(PatternData(74, 16, 256), Read(m_image, 74, 37, 0, 16, 1, 256)));
}

// A run says which sectors it found: every one it delivered, then the one it broke off at.
TEST_F(ReaderSectorsTest, RunSaysWhichSectorsItFound) {
    std::vector<Sector> sectors = FullTrack(72);
    sectors[2].status = 0xB0;
    sectors[4].dataSize = 128;
    sectors[4].data.resize(128);
    OpenDisks({DiskWithTrack(72, sectors)});
    ASSERT_TRUE(m_image.SelectDisk(0));
    m_image.SetGeometry(1, 16);
    std::uint8_t buffer[16 * 256];
    RunSector found[32];
    std::int32_t count = -1;
    EXPECT_EQ(m_image.ReadSectors(72, 36, 0, 1, 1, buffer, sizeof buffer, found, 32, count),
              4 * 256);
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(found[i].track, 72);
        EXPECT_EQ(found[i].r, i + 1);
        EXPECT_EQ(found[i].header.GetId().r, i + 1);
    }
    EXPECT_EQ(found[2].header.GetStatus(), 0xB0);
    EXPECT_EQ(found[4].header.GetDataSize(), 128);
    // No more are written than there is room for; the bytes delivered stay the same.
    EXPECT_EQ(m_image.ReadSectors(72, 36, 0, 1, 1, buffer, sizeof buffer, found, 2, count),
              4 * 256);
    EXPECT_EQ(count, 2);
    // A run whose first sector is absent finds none.
    EXPECT_EQ(m_image.ReadSectors(72, 36, 0, 17, 1, buffer, 256, found, 32, count), 0);
    EXPECT_EQ(count, 0);
}

// The image rewritten in place between two runs (same size, same sector contents, each track's
// sectors stored in another order), as while d88cut waits on a full pipe: the second run gets
// its sectors' own bytes or falls short, never a mix of the file before and after.
TEST_F(ReaderSectorsTest, RunAfterTheImageIsRewrittenInPlaceTakesNoOtherSectorsBytes) {
    const Disk before = d88w::SetDisk('A');
    Disk after = before;
    for (auto& track : after.tracks) {
        if (track) {
            std::reverse(track->sectors.begin(), track->sectors.end());
        }
    }
    OpenDisks({before});
    ASSERT_TRUE(m_image.SelectDisk(0));
    m_image.SetGeometry(1, 16);
    std::uint8_t id[256];
    ASSERT_EQ(m_image.ReadSector(79, 39, 1, 16, 1, id, sizeof id), 256);
    const d88w::FileRun& driver = d88w::kSetFiles[0];
    EXPECT_EQ(ReadRun(m_image, driver.track, driver.track / 2, driver.track % 2, driver.firstSector,
                      driver.length)
                  .size(),
              static_cast<std::size_t>(driver.length));
    {
        const Bytes bytes = d88w::WriteImage({after});
        std::FILE* out = std::fopen(m_path.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        ASSERT_EQ(std::fclose(out), 0);
    }
    for (const d88w::FileRun& file : d88w::kSetFiles) {
        const Bytes got = ReadRun(m_image, file.track, file.track / 2, file.track % 2,
                                  file.firstSector, file.length);
        const Bytes expected = d88w::ExpectedRun(before, file.track, file.firstSector, file.length);
        EXPECT_TRUE(BytesEqual(
            Bytes(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(got.size())),
            got))
            << file.name;
        // Each run reads the file as it is now: every sector is there, so the run is whole.
        EXPECT_EQ(got.size(), static_cast<std::size_t>(file.length)) << file.name;
    }
}

namespace {

// Why a run of track 0's R 7 ends, on a track the case builds (after the image's bytes are cut
// to `keep`, unless it is 0).
struct StopCase {
    const char* name;
    int records;    // headers in track 0 (0: the track is absent)
    int wantedAt;   // the position of R 7, or -1
    int count;      // the count every header states
    int dataSize;   // R 7's stored data size
    int cutBytes;   // bytes cut off the end of the image (track 5, 272 bytes, is last)
    std::int32_t n; // the size code asked for
    bool select;    // the disk is selected
    RunStop stop;
    std::int32_t delivered;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class RunStopTest : public ReaderTest, public ::testing::WithParamInterface<StopCase> {};

} // namespace

TEST_P(RunStopTest, SaysWhyTheRunEnded) {
    const StopCase& s = GetParam();
    Disk disk;
    if (s.records > 0) {
        std::vector<Sector> sectors;
        for (int i = 0; i < s.records; ++i) {
            Sector sector = MakeSector(0, i == s.wantedAt ? 7 : 200, 0);
            sector.count = static_cast<std::uint16_t>(s.count);
            if (i == s.wantedAt) {
                sector.data = PatternData(0, 7, s.dataSize);
            }
            sectors.push_back(sector);
        }
        disk = DiskWithTrack(0, sectors);
    }
    disk.tracks[5] = d88w::Track{{MakeSector(5, 1, 256)}}; // keeps the disk header's size apart
    Bytes bytes = d88w::WriteImage({disk});
    if (s.records > 0 && s.wantedAt < 0 && s.cutBytes > 0) {
        // No R 7: the image ends inside the track's last header.
        bytes.resize(d88w::kHeaderSize + static_cast<std::size_t>(s.records - 1) * 16 + 8);
    } else {
        bytes.resize(bytes.size() - static_cast<std::size_t>(s.cutBytes));
    }
    OpenBytes(bytes);
    if (s.select) {
        ASSERT_TRUE(m_image.SelectDisk(0));
    }
    std::uint8_t buffer[256];
    RunSector found[2];
    std::int32_t count = 0;
    const RunResult run =
        m_image.ReadRun(0, d88::SectorId{0, 0, 7, s.n}, buffer, 256, found, 2, count);
    EXPECT_EQ(run.stop, s.stop);
    EXPECT_EQ(run.delivered, s.delivered);
    EXPECT_EQ(m_image.GetReadError(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunStopTest,
    ::testing::Values(
        StopCase{"delivered", 3, 1, 3, 256, 0, 1, true, RunStop::Delivered, 256},
        StopCase{"no disk selected", 3, 1, 3, 256, 0, 1, false, RunStop::NoDisk, 0},
        StopCase{"track absent", 0, -1, 0, 0, 0, 1, true, RunStop::NoTrack, 0},
        StopCase{"not found by the count stop", 3, -1, 3, 0, 0, 1, true, RunStop::NotFound, 0},
        StopCase{"not found within the limit", 300, 256, 0xFFFF, 256, 0, 1, true,
                 RunStop::HeaderLimit, 0},
        StopCase{"a header cut off", 3, -1, 0xFFFF, 0, 1, 1, true, RunStop::HeaderCut, 0},
        StopCase{"data cut off", 1, 0, 1, 256, 272 + 1, 1, true, RunStop::DataCut, 0},
        // R 7 stores no data and is the track's last header: the image ends one byte short of
        // its end, and no byte past the file completes it.
        StopCase{"its header cut off by one byte", 3, 2, 3, 0, 272 + 1, 1, true, RunStop::HeaderCut,
                 0},
        StopCase{"data short", 3, 1, 3, 128, 0, 1, true, RunStop::DataShort, 0},
        StopCase{"size code -1", 0, -1, 0, 0, 0, -1, true, RunStop::NotFound, 0},
        StopCase{"size code 24", 0, -1, 0, 0, 0, 24, true, RunStop::NotFound, 0},
        StopCase{"size code below every other", 0, -1, 0, 0, 0, INT32_MIN, true, RunStop::NotFound,
                 0}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });
