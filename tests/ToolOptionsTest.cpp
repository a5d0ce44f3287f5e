// d88cut's options for scripts: -C DIR writes the files into DIR, the image's path read as
// given; -v gives standard error the lines a terminal gets, whatever it is. Without them the run
// is the one of old, which the other tests hold byte for byte.
#include "ToolFixture.h"

#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Disk A whose MUS00 breaks off after 3584 bytes: three of its four files are written.
Disk ShortMus00() {
    Disk disk = d88w::CompactSetDisk('A');
    d88w::RemoveSector(disk, 74, 2);
    return disk;
}

const std::string kMus00Short =
    "d88cut: MUS00 not written: only 3584 of 4608 bytes could be read from the image";

class ToolOptions : public ToolTest {
protected:
    // Files of the folder `name` of the working directory.
    std::set<std::string> FilesIn(const std::string& name) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(InWork(name))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// -C DIR and --directory=DIR: the files go into DIR, a relative image path is taken from the
// working directory as given, and nothing is written beside it.
TEST_F(ToolOptions, DirectoryTakesTheFiles) {
    const Disk diskA = d88w::CompactSetDisk('A');
    fs::create_directory(InWork("in"));
    m_work.Write("in/set.d88", d88w::WriteImage({diskA}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-C", "out", "in/set.d88"},
          {"--directory=out2", "in/set.d88"},
          {"in/set.d88", "--directory", "out3"},
          {"-Cout4", "in/set.d88"}}) {
        const std::string dir = args[0] == "-C"           ? "out"
                                : args[0] == "in/set.d88" ? "out3"
                                : args[0] == "-Cout4"     ? "out4"
                                                          : "out2";
        fs::create_directory(InWork(dir));
        const RunResult run = RunTool(args, Work());
        EXPECT_EQ(run.status, 0) << Text(run.err);
        EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
        EXPECT_TRUE(run.err.empty()) << Text(run.err);
        EXPECT_EQ(FilesIn(dir), kAllFiles) << dir;
        for (const d88w::FileRun& file : d88w::kSetFiles) {
            EXPECT_TRUE(BytesEqual(SetFile(diskA, file), ReadFileBytes(InWork(dir) / file.name)))
                << dir << " " << file.name;
        }
    }
    EXPECT_EQ(FilesIn("in"), std::set<std::string>{"set.d88"});
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{"in", "out", "out2", "out3", "out4"}));
}

// A folder that is not there, or a file in its place: said with the reason, status 1, the image
// not read and nothing written.
TEST_F(ToolOptions, DirectoryThatCannotBeEntered) {
    const std::string image = WriteImage(d88w::WriteImage({d88w::CompactSetDisk('A')}));
    PutOldFile("file", "x");
    for (const auto& c :
         {std::pair<std::string, std::string>{"missing", "No such file or directory"},
          {"file", "Not a directory"}}) {
        const RunResult run = RunTool({"-C", c.first, image}, Work());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << Text(run.out);
        EXPECT_TRUE(BytesEqual(
            ConsoleLines({"d88cut: cannot write into " + c.first + ": " + c.second}), run.err))
            << Text(run.err);
    }
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"file"});
}

// In DIR as in the current directory, a planted link in a file's place is replaced, never
// followed: the file it names stays as it was.
TEST_F(ToolOptions, DirectoryKeepsPlantedLinksHarmless) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << "no symbolic links for the Windows program here";
    }
    const Disk diskA = d88w::CompactSetDisk('A');
    const std::string image = WriteImage(d88w::WriteImage({diskA}));
    fs::create_directory(InWork("out"));
    PutOldFile("victim", "keep");
    fs::create_symlink(InWork("victim"), InWork("out") / "DRIVER");
    const RunResult run = RunTool({"-C", "out", image}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(fs::is_symlink(InWork("out") / "DRIVER"));
    EXPECT_TRUE(
        BytesEqual(SetFile(diskA, d88w::kSetFiles[0]), ReadFileBytes(InWork("out") / "DRIVER")));
    EXPECT_TRUE(BytesEqual(ToBytes("keep"), ReadFileBytes(InWork("victim"))));
}

// -v: a log gets each file not written and why, and the count; without it the log gets the
// report of old, which names the file and the reason only.
TEST_F(ToolOptions, VerboseLogsWhatATerminalGets) {
    const std::string image = WriteImage(d88w::WriteImage({ShortMus00()}));
    const RunResult plain = RunTool({image}, Work());
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines({kMus00Short}), plain.err)) << Text(plain.err);

    for (const char* option : {"-v", "--verbose"}) {
        const RunResult run = RunTool({option, image}, Work());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(BytesEqual(plain.out, run.out));
        EXPECT_TRUE(
            BytesEqual(ConsoleLines({kMus00Short + "; any earlier MUS00 here stays as it was",
                                     "d88cut: 3 of 4 files written"}),
                       run.err))
            << Text(run.err);
    }

    // An image that cannot be opened: the message of old, then its path (its bytes, as a pipe
    // gets every path) and reason.
    const RunResult missing = RunTool({"-v", "missing.d88"}, Work());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(BytesEqual(
        ConsoleLines({kOpenFailed, "d88cut: cannot open missing.d88: No such file or directory"}),
        missing.err))
        << Text(missing.err);
    const RunResult quiet = RunTool({"missing.d88"}, Work());
    EXPECT_TRUE(BytesEqual(ConsoleLines({kOpenFailed}), quiet.err)) << Text(quiet.err);

    // No disk of the set: so, and the command that tells more.
    const std::string plainDisk =
        WriteImage(d88w::WriteImage({d88w::FormattedDisk(2, 16)}), "plain.d88");
    const RunResult none = RunTool({"-v", plainDisk}, Work());
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(Text(none.err).find("d88cut: no disk of the set found in "), std::string::npos)
        << Text(none.err);
}

// Options d88cut does not know, and any count of images but one, are the usage error of old. A
// lone argument is the image, whatever it looks like, as it always was.
TEST_F(ToolOptions, WrongCommandLinesAreTheUsageError) {
    const std::string image = WriteImage(d88w::WriteImage({d88w::CompactSetDisk('A')}));
    RunOptions options;
    options.argv0 = "d88cut";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", image},
                                                 {"-C", "out"},
                                                 {"-v", "--"},
                                                 {"--bogus", image},
                                                 {"-v", image, image}}) {
        const RunResult run = RunTool(args, Work(), options);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_TRUE(run.out.empty()) << args[0];
        if (ToolGetsArgumentZero()) {
            EXPECT_TRUE(BytesEqual(ConsoleLines({"Usage: d88cut [d88file]"}), run.err))
                << Text(run.err);
        }
    }
    EXPECT_TRUE(WorkFiles().empty());
    m_work.Write("-v", d88w::WriteImage({d88w::CompactSetDisk('A')}));
    const RunResult lone = RunTool({"-v"}, Work(), options);
    EXPECT_EQ(lone.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), lone.out));
}

} // namespace
