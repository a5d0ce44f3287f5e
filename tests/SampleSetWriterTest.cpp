// d88-sample-set, the program that writes the sample set the tests and the documentation use: its
// command line.
#include "InfoSupport.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The sample writer takes no option for a file name: --help and unknown options write nothing.
TEST(SampleSetWriterTest, TakesNoOptionForAFileName) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onStdout;
    };
    for (const Case& c : {Case{{"--help"}, 0, true}, Case{{"--bogus", "out.d88"}, 1, false},
                          Case{{"a.d88", "b.d88"}, 1, false}}) {
        ScratchDir dir;
        RunOptions writer;
        writer.exe = D88CUT_SAMPLE_SET_PATH;
        const RunResult run = RunTool(c.args, dir.Path().string(), writer);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(Text(c.onStdout ? run.out : run.err),
                  "Usage: d88-sample-set [--crc-error] OUTPUT.d88\n");
        EXPECT_TRUE((c.onStdout ? run.err : run.out).empty()) << c.args[0];
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.args[0];
    }
}

} // namespace
