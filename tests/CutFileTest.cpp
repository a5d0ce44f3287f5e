// CutFile called in-process: its checks on the run it is given, which no image can reach through
// Disk A's fixed extraction list but a new list entry could, and the runs that just fit the
// work buffer.
#include "CutFileFixture.h"

#include <climits>

using namespace testsupport;

namespace {

struct RunCase {
    const char* what;
    std::int32_t skip;
    std::int32_t length;
};

D88CUT_PRINTS_AS_WHAT(RunCase)

using RefusedRun = CaseTable<CutFileTest, RunCase>;

using FittingRun = CaseTable<CutFileTest, RunCase>;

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
    NamedByWhat());

TEST_P(FittingRun, WritesTheBytesAfterTheSkip) {
    const RunCase& run = GetParam();
    EXPECT_TRUE(Cut(run.skip, run.length));
    EXPECT_EQ(m_err, "");
    EXPECT_TRUE(BytesEqual(Expected(run.skip, run.length), ReadFileBytes(m_work.Path() / "OUT")));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingRun,
                         ::testing::Values(RunCase{"the whole buffer", 0, kBufferSize},
                                           RunCase{"the last sector after a skip",
                                                   kBufferSize - 256, 256}),
                         NamedByWhat());
