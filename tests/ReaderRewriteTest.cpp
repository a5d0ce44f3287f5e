// The image rewritten in place in the middle of a run, at every read the run makes: the file's
// reads go through this program's own pread and preadv, which rewrite it after the chosen read,
// as another program saving the image would. Linked dynamically only: the C library's own
// functions are reached through the dynamic linker.
#include "ReaderFixture.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace {

// Called after every positioned read of the process, when set.
std::function<void()> g_afterRead;
// Positioned reads from now on fail with EIO, as on a failing medium; or those at or past this
// offset, when it is not negative.
bool g_readsFail = false;
off64_t g_failFrom = -1;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void AfterRead() {
    if (g_afterRead) {
        std::function<void()> after;
        after.swap(g_afterRead);
        after();
        g_afterRead.swap(after);
    }
}

} // namespace

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
    static const auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (g_readsFail || (g_failFrom >= 0 && offset + static_cast<off64_t>(size) > g_failFrom)) {
        errno = EIO;
        return -1;
    }
    const ssize_t read = real(fd, buffer, size, offset);
    AfterRead();
    return read;
}

extern "C" ssize_t preadv64(int fd, const iovec* parts, int count, off64_t offset) {
    static const auto real = Next<ssize_t (*)(int, const iovec*, int, off64_t)>("preadv64");
    if (g_readsFail) {
        errno = EIO;
        return -1;
    }
    const ssize_t read = real(fd, parts, count, offset);
    AfterRead();
    return read;
}

namespace testsupport {
namespace {

void Rewrite(const std::string& path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
}

// Same size, same sector contents, each track's sectors stored in the other order: every run
// has one right answer, its sectors' own bytes, which it delivers, or it falls short. Never a
// sector made of two, whichever read of the run the rewrite follows.
TEST_F(ReaderTest, RunGivesEachSectorsOwnBytesWhileTheImageIsRewritten) {
    const d88w::Disk forward = d88w::SetDisk('A');
    d88w::Disk reversed = forward;
    for (auto& track : reversed.tracks) {
        if (track) {
            std::reverse(track->sectors.begin(), track->sectors.end());
        }
    }
    const Bytes versions[2] = {d88w::WriteImage({forward}), d88w::WriteImage({reversed})};
    OpenBytes(versions[0]);
    int reads = 0;
    int rewritten = 0;
    for (const d88w::FileRun& file : d88w::kSetFiles) {
        const Bytes expected =
            d88w::ExpectedRun(forward, file.track, file.firstSector, file.length);
        for (int from = 0; from < 2; ++from) {
            for (int after = 1; after <= 24; ++after) {
                Rewrite(m_path, versions[from]);
                ASSERT_TRUE(m_image.SelectDisk(0));
                m_image.SetGeometry(1, 16);
                reads = 0;
                g_afterRead = [&] {
                    if (++reads == after) {
                        Rewrite(m_path, versions[1 - from]);
                        ++rewritten;
                    }
                };
                Bytes got(static_cast<std::size_t>(file.length));
                const std::int32_t delivered =
                    m_image.ReadSectors(file.track, file.track / 2, file.track % 2,
                                        file.firstSector, 1, got.data(), file.length);
                g_afterRead = nullptr;
                got.resize(static_cast<std::size_t>(delivered));
                EXPECT_TRUE(BytesEqual(Bytes(expected.begin(), expected.begin() + delivered), got))
                    << file.name << ", rewritten after read " << after << " of the run";
            }
        }
    }
    EXPECT_GT(rewritten, 0);
}

// A read that fails after the image was opened is a read error, said as one: never a sector
// that is not there.
TEST_F(ReaderTest, ReadErrorIsNoMissingSector) {
    OpenDisks({d88w::SetDisk('A')});
    ASSERT_TRUE(m_image.SelectDisk(0));
    m_image.SetGeometry(1, 16);
    EXPECT_EQ(m_image.GetReadError(), 0);
    std::uint8_t buffer[256];
    RunSector found[2];
    std::int32_t count = 0;
    g_readsFail = true;
    const RunResult run =
        m_image.ReadRun(79, d88::SectorId{39, 1, 16, 1}, buffer, 256, found, 2, count);
    g_readsFail = false;
    EXPECT_EQ(run.stop, RunStop::ReadError);
    EXPECT_EQ(run.delivered, 0);
    EXPECT_EQ(m_image.GetReadError(), EIO);
    // The image reads again; the error stays said until it is opened anew.
    EXPECT_EQ(m_image.ReadSector(79, 39, 1, 16, 1, buffer, 256), 256);
    EXPECT_EQ(m_image.GetReadError(), EIO);
    ASSERT_TRUE(m_image.Open(m_path.c_str()));
    EXPECT_EQ(m_image.GetReadError(), 0);
}

// A file whose reads fail near its end, where its length is confirmed, cannot be read: its end is
// unknown, which is no shorter file.
TEST_F(ReaderTest, ImageWhoseEndCannotBeReadDoesNotOpen) {
    const Bytes bytes = d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B')});
    const std::string path = m_dir.Write("image.d88", bytes);
    g_failFrom = static_cast<off64_t>(bytes.size() / 2);
    errno = 0;
    const bool opened = m_image.Open(path.c_str());
    const int error = errno;
    g_failFrom = -1;
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, EIO);
    EXPECT_TRUE(m_image.IsReadFailure());
}

// An image whose first header cannot be read cannot be opened.
TEST_F(ReaderTest, ImageWhoseFirstHeaderCannotBeReadDoesNotOpen) {
    const std::string path = m_dir.Write("image.d88", d88w::WriteImage({d88w::SetDisk('A')}));
    int reads = 0;
    // The length is found by reading; the header's read is the one that fails.
    g_afterRead = [&] { g_readsFail = ++reads >= 2; };
    errno = 0;
    const bool opened = m_image.Open(path.c_str());
    const int error = errno;
    g_afterRead = nullptr;
    g_readsFail = false;
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, EIO);
    EXPECT_TRUE(m_image.IsReadFailure());
    EXPECT_EQ(m_image.GetDiskCount(), 0);
}

} // namespace
} // namespace testsupport
