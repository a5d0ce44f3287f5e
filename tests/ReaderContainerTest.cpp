// Opening an image, indexing its disks and selecting one.
#include "ReaderFixture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#else
#include "Utf16.h"

#include <atomic>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

using namespace testsupport;

// This file's suite, on the shared fixture.
using ReaderContainerTest = ReaderTest;
using d88w::Disk;

namespace {

Disk NamedDisk(const std::string& name) {
    Disk disk;
    disk.name = name;
    return disk;
}

Disk SizedDisk(const std::string& name, std::uint32_t size) {
    Disk disk = NamedDisk(name);
    disk.diskSize = size;
    return disk;
}

std::vector<Disk> Repeat(const Disk& disk, int count) {
    return std::vector<Disk>(count, disk);
}

} // namespace

TEST_F(ReaderContainerTest, EmptyFileOpensWithNoDisks) {
    OpenBytes({});
    EXPECT_EQ(m_image.GetDiskCount(), 0);
    EXPECT_FALSE(m_image.SelectDisk(0));
}

// Bytes in memory read as the same bytes in a file: the same disks, sectors, listings and bytes;
// their length is their count, and they are no file.
TEST_F(ReaderTest, BytesInMemoryReadAsAFile) {
    Disk damaged = d88w::SetDisk('A');
    d88w::RemoveSector(damaged, 74, 2);
    const Bytes bytes = d88w::WriteImage({d88w::SetDisk('B'), damaged});
    OpenBytes(bytes);
    D88Image memory;
    ASSERT_TRUE(memory.OpenMemory(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    EXPECT_EQ(memory.GetImageLength(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(m_image.GetImageLength(), static_cast<std::int64_t>(bytes.size()));
    FileIdentity identity{};
    EXPECT_FALSE(memory.Identify(identity));
    EXPECT_TRUE(m_image.Identify(identity));
    ASSERT_EQ(memory.GetDiskCount(), m_image.GetDiskCount());
    for (std::int32_t disk = 0; disk < memory.GetDiskCount(); ++disk) {
        ASSERT_TRUE(memory.SelectDisk(disk));
        ASSERT_TRUE(m_image.SelectDisk(disk));
        for (std::int32_t track = 0; track < 164; ++track) {
            std::uint8_t a[4096] = {};
            std::uint8_t b[4096] = {};
            const RunSector none{};
            RunSector foundA[16] = {none};
            RunSector foundB[16] = {none};
            std::int32_t countA = 0;
            std::int32_t countB = 0;
            const RunResult fromMemory = memory.ReadRun(
                track, d88::SectorId{track / 2, track % 2, 1, 1}, a, sizeof a, foundA, 16, countA);
            const RunResult fromFile = m_image.ReadRun(
                track, d88::SectorId{track / 2, track % 2, 1, 1}, b, sizeof b, foundB, 16, countB);
            EXPECT_EQ(fromMemory.delivered, fromFile.delivered) << track;
            EXPECT_EQ(fromMemory.stop, fromFile.stop) << track;
            EXPECT_EQ(countA, countB);
            EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << track;
            EXPECT_EQ(memory.ReadTrackIds(track, a, sizeof a),
                      m_image.ReadTrackIds(track, b, sizeof b));
            EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << track;
        }
    }
    // Nothing past the end, and an empty block of memory holds no disk.
    std::uint8_t byte = 0;
    EXPECT_FALSE(memory.ReadBytes(static_cast<std::int64_t>(bytes.size()), &byte, 1));
    EXPECT_TRUE(memory.ReadBytes(static_cast<std::int64_t>(bytes.size()) - 1, &byte, 1));
    ASSERT_TRUE(memory.OpenMemory(nullptr, 0));
    EXPECT_EQ(memory.GetDiskCount(), 0);
}

#ifdef _WIN32
// Another program cuts the image short and restores it while the reader reads it (under wine a
// Linux program can, though Windows refuses it for a mapped file): every read gives the file's
// bytes or fewer, and no read faults.
TEST_F(ReaderTest, ImageCutShortWhileReadNeverFaults) {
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

TEST(ReaderOpen, MissingFileFailsAndLeavesTheImageClosed) {
    D88Image image;
    EXPECT_FALSE(image.Open("/nonexistent/dir/image.d88"));
    EXPECT_FALSE(image.SelectDisk(0));
    EXPECT_TRUE(image.Open(nullptr));
}

namespace {

struct CountCase {
    const char* what;
    Bytes bytes;
    std::int32_t disks;
};

D88CUT_PRINTS_AS_WHAT(CountCase)

using DiskCount = CaseTable<ReaderTest, CountCase>;

} // namespace

TEST_P(DiskCount, IndexesTheHeadersTheSizesLeadTo) {
    OpenBytes(GetParam().bytes);
    EXPECT_EQ(m_image.GetDiskCount(), GetParam().disks);
}

namespace {

Bytes WithTail(Bytes bytes, std::size_t extra) {
    bytes.resize(bytes.size() + extra, 0xE5);
    return bytes;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskCount,
    ::testing::Values(CountCase{"shorter than a header", Bytes(687, 0), 0},
                      CountCase{"size past the end", d88w::WriteDisk(SizedDisk("A", 1000000)), 1},
                      CountCase{"65 disks", d88w::WriteImage(Repeat(NamedDisk("X"), 65)), 64},
                      CountCase{"size 0 repeats the disk", d88w::WriteDisk(SizedDisk("A", 0)), 64},
                      CountCase{"short tail ignored",
                                WithTail(d88w::WriteImage(Repeat(NamedDisk("X"), 2)), 687), 2},
                      CountCase{"size leads below offset 0",
                                d88w::WriteDisk(SizedDisk("A", 0x80000000u)), 1},
                      CountCase{"size leads to the largest offset",
                                d88w::WriteDisk(SizedDisk("A", 0x7FFFFFFFu)), 1}),
    NamedByWhat());

TEST_F(ReaderContainerTest, NegativeDiskSizeEndsTheIndexAfterItsDisk) {
    // Sizes are signed: disk 1's size of -688 would send disk 2 back to offset 0 and index the
    // same two disks again and again; the index ends with disk 1 instead. Its track lies beyond
    // that negative size, so it is not read.
    Disk second = DiskWithTrack(0, {MakeSector(0, 1, 256)});
    second.name = "SECOND";
    second.diskSize = static_cast<std::uint32_t>(-0x2B0);
    OpenDisks({NamedDisk("FIRST"), second, NamedDisk("THIRD")});
    ASSERT_EQ(m_image.GetDiskCount(), 2);
    ASSERT_TRUE(m_image.SelectDisk(1));
    EXPECT_STREQ(m_image.GetDiskName(), "SECOND");
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
    EXPECT_FALSE(m_image.SelectDisk(2));
}

TEST(ReaderOpen, WhatCannotBePositionedIsRefused) {
    ScratchDir dir;
    D88Image image;
    errno = 0;
    EXPECT_FALSE(image.Open(dir.Path().string().c_str()));
#ifndef _WIN32
    // Windows refuses a directory itself, with a reason of its own.
    EXPECT_EQ(errno, EISDIR);
    // A FIFO with no writer: refused at once, not waited on.
    const std::string fifo = (dir.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    errno = 0;
    EXPECT_FALSE(image.Open(fifo.c_str()));
    EXPECT_EQ(errno, ESPIPE);
    // What cannot be positioned is refused before a read: no file whose reads fail, and d88info
    // reads it as a stream instead.
    EXPECT_FALSE(image.IsReadFailure());
#endif
    EXPECT_FALSE(image.SelectDisk(0));
}

TEST(ReaderOpen, OffsetsUpToTheFormatsLimitAreReached) {
    // Disk 1 starts 256 bytes below 2 GiB, so its header straddles 2 GiB; its track 0 holds two
    // sectors, the second reached by skipping the first; its track 1 lies at the largest track
    // offset past that, just below 4 GiB. A sparse file keeps this small on disk.
    constexpr std::int64_t kSecondDisk = 0x7FFFFF00;
    constexpr std::uint32_t kFarTrack = 0x7FFFFF00;
    Disk second = DiskWithTrack(0, {MakeSector(0, 1, 256), MakeSector(0, 2, 256)});
    second.name = "FAR";
    second.diskSize = 0x7FFFFFFF;
    second.trackOffsets[1] = kFarTrack;
    const Bytes farTrack = d88w::WriteDisk(DiskWithTrack(1, {MakeSector(1, 1, 256)}));
    const Bytes farSector(farTrack.begin() + 0x2B0, farTrack.end());

    ScratchDir dir;
    const std::filesystem::path path = dir.Path() / "large.d88";
    {
        std::ofstream out(path, std::ios::binary);
        const Bytes first = d88w::WriteDisk(SizedDisk("NEAR", 0x7FFFFF00));
        const Bytes secondBytes = d88w::WriteDisk(second);
        out.write(reinterpret_cast<const char*>(first.data()), 0x2B0);
        out.seekp(kSecondDisk);
        out.write(reinterpret_cast<const char*>(secondBytes.data()),
                  static_cast<std::streamsize>(secondBytes.size()));
        out.seekp(kSecondDisk + kFarTrack);
        out.write(reinterpret_cast<const char*>(farSector.data()),
                  static_cast<std::streamsize>(farSector.size()));
        // Disk 1's size leads to 257 bytes below 4 GiB, past the signed 32-bit offsets: the
        // file goes on far enough to hold a header there, which must not be indexed.
        out.seekp(kSecondDisk + 0x7FFFFFFF + 0x2B0 - 1);
        out.put(0);
        out.close();
        if (!out) {
            GTEST_SKIP() << "the file system refuses a sparse file of 4 GiB here";
        }
    }
    D88Image image;
    ASSERT_TRUE(image.Open(path.string().c_str()));
    ASSERT_EQ(image.GetDiskCount(), 2);
    ASSERT_TRUE(image.SelectDisk(1));
    EXPECT_STREQ(image.GetDiskName(), "FAR");
    std::uint8_t buffer[256];
    ASSERT_EQ(image.ReadSector(0, 0, 0, 2, 1, buffer, 256), 256);
    EXPECT_TRUE(BytesEqual(d88w::PatternData(0, 2, 256), Bytes(buffer, buffer + 256)));
    ASSERT_EQ(image.ReadSector(1, 0, 1, 1, 1, buffer, 256), 256);
    EXPECT_TRUE(BytesEqual(d88w::PatternData(1, 1, 256), Bytes(buffer, buffer + 256)));
    ASSERT_TRUE(image.Open(nullptr));
}

TEST_F(ReaderContainerTest, SelectionLoadsNameMediaTypeAndIndex) {
    Disk first = NamedDisk("ABC");
    first.mediaType = 0x20;
    Disk second;
    second.name = "0123456789ABCDEF"; // fills the field: no NUL in it
    second.mediaType = 0x10;
    Bytes bytes = d88w::WriteImage({first, second});
    const char trailing[] = "xyz";
    std::memcpy(bytes.data() + 4, trailing, 3); // "ABC", NUL, then more bytes in the field
    OpenBytes(bytes);

    EXPECT_EQ(m_image.GetMediaType(), -1);
    EXPECT_EQ(m_image.GetCurrentDisk(), -1);
    ASSERT_TRUE(m_image.SelectDisk(0));
    EXPECT_STREQ(m_image.GetDiskName(), "ABC");
    EXPECT_EQ(m_image.GetMediaType(), 32);
    EXPECT_EQ(m_image.GetCurrentDisk(), 0);
    ASSERT_TRUE(m_image.SelectDisk(1));
    EXPECT_STREQ(m_image.GetDiskName(), "0123456789ABCDEF");
    EXPECT_EQ(m_image.GetMediaType(), 0x10);
    EXPECT_EQ(m_image.GetCurrentDisk(), 1);
}

TEST_F(ReaderContainerTest, FailedSelectionLeavesNoDiskSelected) {
    Disk disk = DiskWithTrack(0, {MakeSector(0, 1, 256)});
    disk.name = "DISK";
    disk.mediaType = 0x20;
    OpenDisks({disk});
    std::uint8_t buffer[256];
    for (const std::int32_t index : {-1, 1}) {
        ASSERT_TRUE(m_image.SelectDisk(0));
        EXPECT_FALSE(m_image.SelectDisk(index));
        EXPECT_EQ(m_image.GetCurrentDisk(), -1);
        EXPECT_EQ(m_image.GetMediaType(), -1);
        EXPECT_STREQ(m_image.GetDiskName(), "");
        EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0) << "index " << index;
    }
}

TEST_F(ReaderContainerTest, HeaderCutShortAfterOpenFailsSelection) {
    OpenDisks({NamedDisk("A"), DiskWithTrack(0, {MakeSector(0, 1, 256)})});
    ASSERT_EQ(m_image.GetDiskCount(), 2);
    std::error_code error;
    std::filesystem::resize_file(m_path, 0x2B0 + 100, error);
#ifdef _WIN32
    // The reader reads through a view of the file, and Windows refuses to cut short a file that
    // is mapped: the image stays whole while it is read.
    ASSERT_TRUE(error);
    EXPECT_TRUE(m_image.SelectDisk(1));
    return;
#endif
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(m_image.SelectDisk(0));
    EXPECT_FALSE(m_image.SelectDisk(1));
    EXPECT_EQ(m_image.GetCurrentDisk(), -1);
    std::uint8_t buffer[256];
    EXPECT_EQ(m_image.ReadSector(0, 0, 0, 1, 1, buffer, 256), 0);
}

TEST_F(ReaderContainerTest, ClosingKeepsTheLastNameAndForgetsTheDisks) {
    OpenDisks({NamedDisk("KEPT")});
    ASSERT_TRUE(m_image.SelectDisk(0));
    EXPECT_TRUE(m_image.Open(nullptr));
    EXPECT_EQ(m_image.GetDiskCount(), 0);
    EXPECT_EQ(m_image.GetCurrentDisk(), -1);
    EXPECT_EQ(m_image.GetMediaType(), -1);
    EXPECT_STREQ(m_image.GetDiskName(), "KEPT");
    EXPECT_FALSE(m_image.SelectDisk(0));
    EXPECT_TRUE(m_image.Open(nullptr)); // closing a closed image is fine
}

TEST_F(ReaderContainerTest, OpeningAnotherFileReplacesTheFirst) {
    OpenDisks({NamedDisk("A"), NamedDisk("B")});
    const std::string other = m_dir.Write("other.d88", d88w::WriteDisk(NamedDisk("OTHER")));
    ASSERT_TRUE(m_image.Open(other.c_str()));
    EXPECT_EQ(m_image.GetDiskCount(), 1);
    ASSERT_TRUE(m_image.SelectDisk(0));
    EXPECT_STREQ(m_image.GetDiskName(), "OTHER");
}
