// The image file as the reader reads it, through the platform's file seam: on Windows a
// read-only view of at most 64 MiB of the file, moved as the reads move, which the next image
// opened lets go; elsewhere positioned reads. Portable code, so the Windows build runs it under
// wine (tests/windows.sh), where the view is what it tests.
#include "ReaderFixture.h"

#include <cstdint>
#include <fstream>

using namespace testsupport;
using d88w::Disk;

namespace {

// One sector record of `track` (ID C track / 2, H track % 2, R 1, N 1) holding `data`: its
// header and data as the writer stores them.
Bytes SectorRecord(int track, const Bytes& data) {
    d88w::Sector sector = MakeSector(track, 1, data.size());
    sector.data = data;
    const Bytes disk = d88w::WriteDisk(DiskWithTrack(track, {sector}));
    return Bytes(disk.begin() + d88w::kHeaderSize, disk.end());
}

std::int32_t ReadTrackSector(D88Image& image, int track, Bytes& data) {
    data.assign(256, 0);
    return image.ReadSector(track, track / 2, track % 2, 1, 1, data.data(), 256);
}

// An image longer than one view, 80 MiB: a sector at its start, one whose header and data
// straddle 64 MiB, one at its end, read in an order that moves the view back and forth. Each
// read gives its own sector's bytes. A sparse file where the file system allows.
TEST(ImageFile, ReadsEveryPartOfAnImageLongerThanOneView) {
    constexpr std::uint32_t kLength = 80u << 20;
    const std::uint32_t offsets[] = {static_cast<std::uint32_t>(d88w::kHeaderSize), (64u << 20) - 8,
                                     kLength - 272};
    Disk disk;
    disk.diskSize = kLength;
    for (int track = 0; track < 3; ++track) {
        disk.trackOffsets[track] = offsets[track];
    }
    const Bytes header = d88w::WriteDisk(disk);
    ScratchDir dir;
    const std::string path = (dir.Path() / "long.d88").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()),
                  static_cast<std::streamsize>(d88w::kHeaderSize));
        for (int track = 0; track < 3; ++track) {
            const Bytes record = SectorRecord(track, d88w::PatternData(track, 1, 256));
            ASSERT_EQ(record.size(), 272u);
            out.seekp(offsets[track]);
            out.write(reinterpret_cast<const char*>(record.data()),
                      static_cast<std::streamsize>(record.size()));
        }
        out.close();
        ASSERT_TRUE(out) << "cannot write an image of 80 MiB here";
    }
    D88Image image;
    ASSERT_TRUE(image.Open(path.c_str()));
    ASSERT_TRUE(image.SelectDisk(0));
    Bytes data;
    for (const int track : {0, 2, 1, 0, 1, 2}) {
        ASSERT_EQ(ReadTrackSector(image, track, data), 256) << "track " << track;
        EXPECT_TRUE(BytesEqual(d88w::PatternData(track, 1, 256), data)) << "track " << track;
    }
    EXPECT_TRUE(image.Open(nullptr));
}

// Two images of the same size, one after the other: the second's reads give its own bytes,
// never the first one's from a view made for it (Windows may give the second file the handle
// value the first one had).
TEST(ImageFile, TheNextImageOpenedIsReadAfresh) {
    ScratchDir dir;
    std::string paths[2];
    for (int k = 0; k < 2; ++k) {
        const Bytes data(256, static_cast<std::uint8_t>(0x11 * (k + 1)));
        d88w::Sector sector = MakeSector(0, 1, 256);
        sector.data = data;
        paths[k] = dir.Write("image" + std::to_string(k) + ".d88",
                             d88w::WriteImage({DiskWithTrack(0, {sector})}));
    }
    D88Image image;
    Bytes data;
    for (const int k : {0, 1, 0}) {
        ASSERT_TRUE(image.Open(paths[k].c_str()));
        ASSERT_TRUE(image.SelectDisk(0));
        ASSERT_EQ(ReadTrackSector(image, 0, data), 256);
        EXPECT_TRUE(BytesEqual(Bytes(256, static_cast<std::uint8_t>(0x11 * (k + 1))), data))
            << "image " << k;
    }
}

} // namespace
