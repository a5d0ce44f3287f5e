// CutFile called in-process: its checks on the run it is given, which no image can reach through
// Disk A's fixed extraction list but a new list entry could, and the runs that just fit the
// work buffer.
#include "CutFile.h"
#include "DiskWalk.h"
#include "Globals.h"
#include "TestSupport.h"

#include <climits>
#include <filesystem>
#include <set>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class CutFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDir = fs::current_path();
        // A whole set disk: every sector the work buffer can hold is there to be read, so only
        // the checks stand between a wrong run and a written file.
        m_disk = d88w::SetDisk('A');
        const std::string path = m_images.Write("image.d88", d88w::WriteImage({m_disk}));
        ASSERT_TRUE(g_image.Open(path.c_str()));
        ASSERT_TRUE(SelectForWalk(g_image, 0));
        fs::current_path(m_work.Path()); // CutFile writes into the current directory
    }
    void TearDown() override {
        fs::current_path(m_previousDir);
        g_image.Open(nullptr);
    }

    // Cuts "OUT" from the disk's first sector on, keeping what it printed.
    bool Cut(std::int32_t skip, std::int32_t length) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool cut = CutFile("OUT", 0, 0, 0, 1, 1, skip, length);
        m_out = ::testing::internal::GetCapturedStdout();
        m_err = ::testing::internal::GetCapturedStderr();
        return cut;
    }

    std::set<std::string> WorkFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_work.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    d88w::Disk m_disk;
    ScratchDir m_images;
    ScratchDir m_work;
    fs::path m_previousDir;
    std::string m_out;
    std::string m_err;
};

struct RunCase {
    const char* what;
    std::int32_t skip;
    std::int32_t length;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.what;
}

class RefusedRun : public CutFileTest, public ::testing::WithParamInterface<RunCase> {};

class FittingRun : public CutFileTest, public ::testing::WithParamInterface<RunCase> {};

} // namespace

TEST_P(RefusedRun, ReadsPrintsAndWritesNothing) {
    EXPECT_FALSE(Cut(GetParam().skip, GetParam().length));
    EXPECT_EQ(m_out, "");
    EXPECT_EQ(m_err, "");
    EXPECT_TRUE(WorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRun,
    ::testing::Values(RunCase{"negative skip", -256, 512}, RunCase{"negative length", 512, -256},
                      RunCase{"one byte past the buffer", kBufferSize - 255, 256},
                      RunCase{"largest skip", INT32_MAX, 256},
                      RunCase{"largest length", 256, INT32_MAX}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_P(FittingRun, WritesTheBytesAfterTheSkip) {
    const RunCase& run = GetParam();
    EXPECT_TRUE(Cut(run.skip, run.length));
    EXPECT_EQ(m_err, "");
    const Bytes whole = d88w::ExpectedRun(m_disk, 0, 1, run.skip + run.length);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(run.skip + run.length));
    EXPECT_TRUE(BytesEqual(Bytes(whole.begin() + run.skip, whole.end()),
                           ReadFileBytes(m_work.Path() / "OUT")));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingRun,
                         ::testing::Values(RunCase{"the whole buffer", 0, kBufferSize},
                                           RunCase{"the last sector after a skip",
                                                   kBufferSize - 256, 256}),
                         [](const auto& info) { return CaseName(info.param.what); });
