// The image file as the reader reads it, through the platform's file seam: on Windows a
// read-only view of at most 64 MiB of the file, moved as the reads move, which the next image
// opened lets go, and which a file cut short by another program meanwhile never makes fault;
// elsewhere positioned reads. Portable code, so the Windows build runs it under
// wine (tests/windows.sh), where the view is what it tests.
#include "ReaderFixture.h"

#include <cstdint>
#include <fstream>

#ifdef _WIN32
#include "Utf16.h"

#include <atomic>
#include <cstring>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

using namespace testsupport;
using d88w::Disk;

namespace {

// This file's suite, on the shared fixture.
using ReaderImageFileTest = ReaderTest;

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
TEST_F(ReaderImageFileTest, ReadsEveryPartOfAnImageLongerThanOneView) {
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
TEST_F(ReaderImageFileTest, TheNextImageOpenedIsReadAfresh) {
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

#ifdef _WIN32
// Another program cuts the image short and restores it while the reader reads it (under wine a
// Linux program can, though Windows refuses it for a mapped file): every read gives the file's
// bytes or fewer, and no read faults.
TEST_F(ReaderImageFileTest, ImageCutShortWhileReadNeverFaults) {
    Bytes bytes = d88w::WriteImage({d88w::SetDisk('A')});
    bytes.resize(std::size_t{8} << 20, 0xE5);
    OpenBytes(bytes);
    const std::wstring wide = WideFromUtf8(m_path.c_str());
    const HANDLE other = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(m_image.SelectDisk(0));
    std::uint8_t first[2048];
    ASSERT_TRUE(m_image.ReadBytes(0, first, sizeof first)); // the file is mapped
    LARGE_INTEGER shorter;
    shorter.QuadPart = 4096;
    if (!SetFilePointerEx(other, shorter, nullptr, FILE_BEGIN) || !SetEndOfFile(other)) {
        CloseHandle(other);
        GTEST_SKIP() << "the system refuses to cut a mapped file short";
    }
    std::atomic<bool> done{false};
    std::thread cutter([&] {
        while (!done) {
            LARGE_INTEGER at;
            at.QuadPart = 4096;
            SetFilePointerEx(other, at, nullptr, FILE_BEGIN);
            SetEndOfFile(other);
            at.QuadPart = static_cast<LONGLONG>(bytes.size());
            SetFilePointerEx(other, at, nullptr, FILE_BEGIN);
            SetEndOfFile(other);
        }
    });
    static std::uint8_t buffer[1 << 20];
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t at = (std::int64_t{i} * 4099 * 1024) % (std::int64_t{7} << 20);
        if (m_image.ReadBytes(at, buffer, sizeof buffer)) {
            EXPECT_EQ(std::memcmp(buffer, bytes.data() + at, 64) == 0 || buffer[0] == 0, true);
        }
    }
    done = true;
    cutter.join();
    CloseHandle(other);
}
#endif

} // namespace
