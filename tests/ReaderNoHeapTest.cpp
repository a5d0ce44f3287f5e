// The reader's memory is fixed whatever the image: it never allocates, so a hostile image can
// make it slow but never make it grow. Every operator new of this test program is counted.
#include "ReaderFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace testsupport;

// This file's suite, on the shared fixture.
using ReaderNoHeapTest = ReaderTest;

// Its blocks and tables, held in the object: small enough for any stack or static.
static_assert(sizeof(D88Image) < 80 * 1024, "a D88Image stays under 80 KiB");

TEST_F(ReaderNoHeapTest, MakesNoHeapAllocation) {
    d88w::Disk disk = d88w::CompactSetDisk('A');
    for (auto& sector : disk.tracks[73]->sectors) {
        sector.count = 1000; // lookups in track 73 run on into track 74
    }
    const std::string second = m_dir.Write("second.d88", d88w::WriteImage({disk, disk}));
    static std::uint8_t buffer[8192];

    const long before = g_allocations.load();
    D88Image image;
    ASSERT_TRUE(image.Open(second.c_str()));
    for (std::int32_t i = -1; i <= image.GetDiskCount(); ++i) {
        image.SelectDisk(i);
        image.SetGeometry(1, 16);
        image.ReadSectors(72, 36, 0, 5, 1, buffer, sizeof buffer);
        image.ReadSector(73, 36, 1, 16, 1, buffer, 256);
        image.ReadSector(73, 37, 0, 99, 1, buffer, 256);
        image.ReadTrackIds(73, buffer, sizeof buffer);
        RunSector found[4];
        std::int32_t count = 0;
        image.ReadRun(73, d88::SectorId{36, 1, 14, 1}, buffer, 1024, found, 4, count);
        image.ReadBytes(0, buffer, sizeof buffer);
    }
    // Bytes in memory are borrowed, not copied.
    ASSERT_TRUE(image.OpenMemory(buffer, sizeof buffer));
    image.SelectDisk(0);
    ASSERT_TRUE(image.Open(nullptr));
    EXPECT_EQ(g_allocations.load(), before);
}
