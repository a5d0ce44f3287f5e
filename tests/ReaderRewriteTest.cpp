// The image rewritten in place in the middle of a run, at every read the run makes: the file's
// reads go through this program's own pread and preadv, which rewrite it after the chosen read,
// as another program saving the image would. Linked dynamically only: the C library's own
// functions are reached through the dynamic linker.
#include "ReaderFixture.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Called after every positioned read of the process, when set.
std::function<void()> g_afterRead;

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
    const ssize_t read = real(fd, buffer, size, offset);
    AfterRead();
    return read;
}

extern "C" ssize_t preadv64(int fd, const iovec* parts, int count, off64_t offset) {
    static const auto real = Next<ssize_t (*)(int, const iovec*, int, off64_t)>("preadv64");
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
        const Bytes expected = d88w::ExpectedRun(forward, file.track, file.firstSector, file.length);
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

} // namespace
} // namespace testsupport
