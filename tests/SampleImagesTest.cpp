// The real images beside the project, written by another program, read through the reader and
// checked sector by sector against a walk of their bytes that shares nothing with the reader.
#include "D88Image.h"
#include "TestSupport.h"

#include <filesystem>

using namespace testsupport;

namespace {

// Decodes each stored track straight from the file's bytes and holds D88Image to the result.
// WalkTrack yields RawSector records in stored order; the parameterized test asks the image for
// each one by its four id bytes, then for the track's whole id list. A second test, on the
// interleaved image, checks that a run over two tracks follows sector numbers instead of stored
// order. Both open the image and select disk 0 before reading.
struct RawSector {
    std::uint8_t id[4];
    Bytes data;
};

// Walks the track's records as the file lays them out, trusting the first header's count.
std::vector<RawSector> WalkTrack(const Bytes& file, std::size_t at) {
    std::vector<RawSector> sectors;
    const std::uint32_t count = LittleEndian(file, at + 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        RawSector sector;
        std::copy(file.begin() + at, file.begin() + at + 4, sector.id);
        const std::uint32_t size = LittleEndian(file, at + 14, 2);
        sector.data.assign(file.begin() + at + 16, file.begin() + at + 16 + size);
        sectors.push_back(sector);
        // A record is a 16-byte header and its data, so a 256-byte sector moves `at` on by 272.
        at += 16 + size;
    }
    return sectors;
}

class SampleImage : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(SampleImage, EverySectorReadsAsStored) {
    const std::filesystem::path path = std::filesystem::path(D88CUT_SAMPLES_DIR) / GetParam();
    const Bytes file = ReadFileBytes(path);
    // 688 bytes of disk header and track table, then 80 tracks of 16 records of 272 bytes: 688 +
    // 348160.
    ASSERT_EQ(file.size(), 348848u);
    ASSERT_EQ(LittleEndian(file, 0x1C, 4), file.size());

    D88Image image;
    ASSERT_TRUE(image.Open(path.string().c_str()));
    ASSERT_EQ(image.GetDiskCount(), 1);
    ASSERT_TRUE(image.SelectDisk(0));
    EXPECT_EQ(image.GetMediaType(), file[0x1B]);
    // A name that fills all 16 bytes has no NUL; find() then gives npos and substr() keeps the
    // whole field.
    const std::string field(file.begin(), file.begin() + 16);
    EXPECT_EQ(std::string(image.GetDiskName()), field.substr(0, field.find('\0')));

    int tracksSeen = 0;
    for (int track = 0; track < 164; ++track) {
        const std::uint32_t offset = TrackOffsetIn(file, track);
        std::uint8_t ids[64 * 4];
        if (offset == 0) {
            EXPECT_EQ(image.ReadTrackIds(track, ids, sizeof ids), 0);
            continue;
        }
        ++tracksSeen;
        const std::vector<RawSector> sectors = WalkTrack(file, offset);
        Bytes expectedIds;
        for (const RawSector& sector : sectors) {
            expectedIds.insert(expectedIds.end(), sector.id, sector.id + 4);
            // The 16 spare bytes let a read that returns too much show up as extra length, where
            // an exact buffer would hide it.
            Bytes data(sector.data.size() + 16, 0);
            const std::int32_t got =
                image.ReadSector(track, sector.id[0], sector.id[1], sector.id[2], sector.id[3],
                                 data.data(), static_cast<std::int32_t>(data.size()));
            data.resize(static_cast<std::size_t>(got));
            ASSERT_TRUE(BytesEqual(sector.data, data))
                << "track " << track << " R " << int(sector.id[2]);
        }
        const std::int32_t listed = image.ReadTrackIds(track, ids, sizeof ids);
        // The ids must come in stored order, since expectedIds was gathered along the walk.
        ASSERT_TRUE(BytesEqual(expectedIds, Bytes(ids, ids + listed))) << "track " << track;
    }
    // Without this count, a table read as all zeros would pass with no sector compared.
    EXPECT_EQ(tracksSeen, 80);
}

TEST(SampleImagesTest, InterleavedTracksReadInSectorOrder) {
    const std::filesystem::path path =
        std::filesystem::path(D88CUT_SAMPLES_DIR) / "CPM_Format_2D_turboCPM_X1turbo.d88";
    D88Image image;
    ASSERT_TRUE(image.Open(path.string().c_str()));
    ASSERT_TRUE(image.SelectDisk(0));
    std::uint8_t ids[64];
    // Tracks 4 onward are stored 1, 14, 11, ...; 72 and 73 are where Disk A's files lie.
    ASSERT_EQ(image.ReadTrackIds(72, ids, sizeof ids), 64);
    // Four bytes an id: the second id starts at 4, and its R is the third byte.
    EXPECT_EQ(ids[4 + 2], 14) << "the second stored sector of track 72";

    // A run over two whole tracks equals the sectors taken one by one in numeric order.
    static std::uint8_t run[2 * 16 * 256];
    image.SetGeometry(1, 16);
    ASSERT_EQ(image.ReadSectors(72, 36, 0, 1, 1, run, sizeof run),
              static_cast<std::int32_t>(sizeof run));
    for (int i = 0; i < 32; ++i) {
        std::uint8_t one[256];
        // Sector i = 17 is track 73, head 1, R 2, and lies at byte 4352 of the run; both tracks
        // are cylinder 36.
        ASSERT_EQ(image.ReadSector(72 + i / 16, 36, i / 16, i % 16 + 1, 1, one, 256), 256);
        ASSERT_TRUE(BytesEqual(Bytes(one, one + 256), Bytes(run + 256 * i, run + 256 * (i + 1))))
            << "sector " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleImagesTest, SampleImage,
                         ::testing::Values("HuBASIC_Format_2D.d88",
                                           "CPM_Format_2D_turboCPM_X1turbo.d88"),
                         [](const auto& info) {
                             // Depends on the order of the values above: index 0 is HuBASIC. The
                             // file names cannot serve, as a test name may not hold a dot.
                             return std::string(info.index ? "CPM" : "HuBASIC");
                         });
