// d88cut where the world is not as it should be: input that is no image file, a standard output
// that fails, names planted in the working directory, permissions, other runs at the same time
// and interrupts at any moment. The files are always either the earlier ones or whole new ones.
#include "ToolFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

using namespace testsupport;

// This file's suite, on the shared fixture.
using ToolEnvironmentTest = ToolTest;
using d88w::RemoveSector;

namespace {

const std::string kPosixPath = "/dev/stdin is a POSIX path: wine opens it as a device";
const std::string kControlBytesName = "a Windows file name cannot hold the control bytes of the "
                                      "FIFO's name";
const std::string kPosixSignals = "a POSIX signal sent to wine is no console event for the "
                                  "Windows program it runs";

// "ディスク" (disk) in Shift_JIS, as a name kept from a Japanese system spells it.
const std::string kShiftJisDisk = "\x83\x66\x83\x42\x83\x58\x83\x4e";

std::string CannotPosition(const std::string& shownPath) {
    return "d88cut: cannot read " + shownPath +
           " as an image: it cannot be positioned (Illegal seek)";
}

unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return static_cast<unsigned>(status.st_mode & 07777);
}

} // namespace

// --- Kinds of input ----------------------------------------------------------------------------

namespace {

// How an input reaches the tool: its argument, how it is started, and what it must report.
struct Input {
    std::string arg = "/dev/stdin";
    RunOptions options;
    Bytes err;
};

struct InputCase {
    const char* what;
    // Why the Windows program under wine cannot be given this input; nullptr when it can.
    const std::string* windowsSkip;
    // Makes the input of `image` for a run, placing what it needs in `images`.
    Input (*make)(const ScratchDir& images, const Bytes& image);
    bool read; // whether the image is read and Disk A cut
};

// A FIFO named `name` that nobody writes to, and what standard error says of it in a pipe: the
// name as `shown`.
Input FifoInput(const ScratchDir& images, const std::string& name, const std::string& shown) {
    const fs::path fifo = images.Path() / name;
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Input input;
    input.arg = fifo.string();
    input.err = ConsoleLines({kOpenFailed, CannotPosition((images.Path() / shown).string())});
    return input;
}

D88CUT_PRINTS_AS_WHAT(InputCase)

using InputKinds = CaseTable<ToolTest, InputCase>;

} // namespace

TEST_P(InputKinds, OnlyAFileThatCanBePositionedIsRead) {
    const InputCase& c = GetParam();
    if (ToolIsWindowsProgram() && c.windowsSkip != nullptr) {
        GTEST_SKIP() << *c.windowsSkip;
    }
    // Small enough to sit in a pipe whole.
    const Disk diskA = d88w::CompactSetDisk('A');
    const Input input = c.make(m_images, d88w::WriteImage({diskA}));
    const RunResult run = RunTool({input.arg}, Work(), input.options);
    EXPECT_TRUE(BytesEqual(input.err, run.err));
    if (c.read) {
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
        ExpectSetFiles(diskA);
        EXPECT_EQ(WorkFiles(), kAllFiles);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(WorkFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputKinds,
    ::testing::Values(
        InputCase{"directory", nullptr,
                  [](const ScratchDir& images, const Bytes&) {
                      Input input;
                      input.arg = images.Path().string();
                      input.err = ConsoleLines({kOpenFailed});
                      return input;
                  },
                  false},
        // Nobody writes to it: the tool must not wait. The name would retitle the terminal,
        // clear the screen and, as UTF-8's CSI, move the cursor if it were printed as it is;
        // UTF-8 text around it stays as it is.
        InputCase{"FIFO", &kControlBytesName,
                  [](const ScratchDir& images, const Bytes&) {
                      return FifoInput(images, "a\x1b]0;x\x07\x1b[2J\xc2\x9bH\xc3\xa0.d88",
                                       "a\\x1B]0;x\\x07\\x1B[2J\\xC2\\x9BH\xc3\xa0.d88");
                  },
                  false},
        // A name kept from a Japanese system is Shift_JIS bytes, no UTF-8: a script reading the
        // line in a pipe gets the name's very bytes back, only the controls escaped.
        InputCase{"FIFO with a Shift_JIS name", &kControlBytesName,
                  [](const ScratchDir& images, const Bytes&) {
                      return FifoInput(images, kShiftJisDisk + "\x1b.d88",
                                       kShiftJisDisk + "\\x1B.d88");
                  },
                  false},
        InputCase{"pipe", &kPosixPath, // as `d88cut <(cat image.d88)`
                  [](const ScratchDir&, const Bytes& image) {
                      Input input;
                      input.options.stdinPipe = image;
                      input.err = ConsoleLines({kOpenFailed, CannotPosition(input.arg)});
                      return input;
                  },
                  false},
        // It opens and positions, and every read fails (EIO), as on a failing medium: an image
        // whose first header cannot be read cannot be opened, never an image without the set.
        InputCase{"file whose reads fail", &kPosixPath,
                  [](const ScratchDir&, const Bytes&) {
                      Input input;
                      input.arg = "/proc/self/mem";
                      input.err = ConsoleLines({kOpenFailed});
                      return input;
                  },
                  false},
        InputCase{"stdin with a file behind", &kPosixPath,
                  [](const ScratchDir& images, const Bytes& image) {
                      Input input;
                      input.options.stdinPath = images.Write("image.d88", image);
                      return input;
                  },
                  true}),
    NamedByWhat());

// d88cut's one argument is a path: "-" is the file of that name, not standard input.
TEST_F(ToolTest, ImageNamedDashIsThatFile) {
    const Disk diskA = d88w::CompactSetDisk('A');
    m_work.Write("-", d88w::WriteImage({diskA}));
    RunOptions options;
    options.stdinPipe = Bytes{};
    const RunResult run = RunTool({"-"}, Work(), options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    ExpectSetFiles(diskA);
}

// A standard input closed when the run starts (`<&-`) is no image: /dev/stdin then names what
// stands in for the descriptor, which must not read as an empty image, a success with nothing
// cut.
TEST_F(ToolEnvironmentTest, ClosedStandardInputIsNoImage) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kPosixPath;
    }
    RunOptions options;
    options.exe = "/bin/sh";
    options.hostProgram = true;
    std::vector<std::string> args = {"-c", "exec \"$@\" <&-", "sh"};
    for (const std::string& word : ToolCommand(D88CUT_EXE_PATH)) {
        args.push_back(word);
    }
    args.push_back("/dev/stdin");
    const RunResult run = RunTool(args, Work(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(BytesEqual(ConsoleLines({kOpenFailed}), run.err));
    EXPECT_TRUE(WorkFiles().empty());
}

// --- Kinds of standard output ------------------------------------------------------------------

namespace {

struct OutputCase {
    const char* what;
    StdoutKind kind;
    // The last line on standard error, after the walk's own report; empty for none.
    const char* failure;
};

D88CUT_PRINTS_AS_WHAT(OutputCase)

using StdoutKinds = CaseTable<ToolTest, OutputCase>;

} // namespace

TEST_P(StdoutKinds, NeverChangeTheCuttingAndAFailureIsReportedOnceAtTheEnd) {
    // MUS00's run breaks off, so that the walk itself reports something before the end.
    Disk diskA = d88w::SetDisk('A');
    RemoveSector(diskA, 74, 2);
    const std::string shortRun =
        "d88cut: MUS00 not written: only 3584 of 4608 bytes could be read from the image";
    RunOptions options;
    options.stdoutKind = GetParam().kind;
    const RunResult run = RunOn({diskA}, options);
    EXPECT_EQ(run.status, 0);
    if (GetParam().kind == StdoutKind::SharedWithStderr) {
        // One file for both streams: each progress line comes before the report on its file.
        EXPECT_TRUE(BytesEqual(ConsoleLines({kDiskA, Cutting("DRIVER"), Cutting("MUS00"), shortRun,
                                             Cutting("MUS01"), Cutting("MUS02")}),
                               run.out));
    } else {
        std::vector<std::string> err = {shortRun};
        if (*GetParam().failure != '\0') {
            err.push_back(GetParam().failure);
        }
        EXPECT_TRUE(BytesEqual(ConsoleLines(err), run.err));
    }
    ExpectSetFiles(diskA, {"MUS00"});
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{"DRIVER", "MUS01", "MUS02"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdoutKinds,
    ::testing::Values(
        OutputCase{"full", StdoutKind::Full,
                   "d88cut: cannot write standard output: No space left on device"},
        OutputCase{"closed", StdoutKind::Closed,
                   "d88cut: cannot write standard output: Bad file descriptor"},
        // As `d88cut image.d88 | head -n1` once head has its line: not worth a report.
        OutputCase{"closed pipe", StdoutKind::ClosedPipe, ""},
        OutputCase{"shared with standard error", StdoutKind::SharedWithStderr, ""}),
    NamedByWhat());

TEST_F(ToolEnvironmentTest, StandardOutputFailingOnlyAtTheEndIsReported) {
    // A lone Disk B: its line is the only output, still buffered when the walk ends, and its
    // failure shows only when that last buffer is pushed out.
    RunOptions options;
    options.stdoutKind = StdoutKind::Full;
    const RunResult run = RunOn({d88w::SetDisk('B')}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(
        ConsoleLines({"d88cut: cannot write standard output: No space left on device"}), run.err));
    EXPECT_TRUE(WorkFiles().empty());
}

// --- Names planted in the working directory ----------------------------------------------------

TEST_F(ToolEnvironmentTest, PlantedNamesAreNeverOpenedOrFollowed) {
    // At the temporary names earlier versions used: a link to a file of the user's, a FIFO that
    // would hang an open, a directory. At DRIVER itself: a link, which is replaced.
    const std::string victim = m_images.Write("victim", ToBytes("the user's file"));
    const std::string linked = m_images.Write("linked", ToBytes("DRIVER's link target"));
    fs::create_symlink(victim, InWork("DRIVER.d88cut-tmp"));
    ASSERT_EQ(mkfifo(InWork("MUS00.d88cut-tmp").c_str(), 0600), 0);
    fs::create_directory(InWork("MUS01.d88cut-tmp"));
    fs::create_symlink(linked, InWork("DRIVER"));
    const std::set<std::string> planted = {"DRIVER.d88cut-tmp", "MUS00.d88cut-tmp",
                                           "MUS01.d88cut-tmp"};

    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunOn({diskA});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    EXPECT_FALSE(fs::is_symlink(InWork("DRIVER")));
    ExpectSetFiles(diskA);
    EXPECT_TRUE(BytesEqual(ToBytes("the user's file"), ReadFileBytes(victim)));
    EXPECT_TRUE(BytesEqual(ToBytes("DRIVER's link target"), ReadFileBytes(linked)));
    std::set<std::string> expected = kAllFiles;
    expected.insert(planted.begin(), planted.end());
    EXPECT_EQ(WorkFiles(), expected);
}

// --- Permissions -------------------------------------------------------------------------------

TEST_F(ToolEnvironmentTest, PermissionBitsAreThoseOfAPlainCreate) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << "Windows keeps no POSIX permission bits";
    }
    // New files get 0666 less the umask; replaced ones keep their own bits, even bits the
    // umask would take away. Under 002, the usual umask with a group of one's own, new files
    // are group-writable.
    const Disk diskA = d88w::SetDisk('A');
    for (const int mask : {027, 002}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        fs::remove_all(m_work.Path());
        fs::create_directory(m_work.Path());
        PutOldFile("DRIVER", "old driver");
        fs::permissions(InWork("DRIVER"), static_cast<fs::perms>(0600));
        PutOldFile("MUS00", "old mus00");
        fs::permissions(InWork("MUS00"), static_cast<fs::perms>(0606));
        RunOptions options;
        options.umask = mask;
        const RunResult run = RunOn({diskA}, options);
        EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
        ExpectSetFiles(diskA);
        const auto created = static_cast<unsigned>(0666 & ~mask);
        EXPECT_EQ(ModeOf(InWork("DRIVER")), 0600u);
        EXPECT_EQ(ModeOf(InWork("MUS00")), 0606u);
        EXPECT_EQ(ModeOf(InWork("MUS01")), created);
        EXPECT_EQ(ModeOf(InWork("MUS02")), created);
    }
}

namespace {

// Runs as the user nobody when the tests run as root, who passes every permission check. DRIVER
// is there from before, with the given bits, in a working directory with the given bits.
class UnprivilegedRun : public ToolTest {
protected:
    void SetUp() override {
        if (ToolIsWindowsProgram()) {
            GTEST_SKIP() << "Windows keeps no POSIX permission bits";
        }
        std::string why;
        if (!CanRunUnprivileged(why)) {
            GTEST_SKIP() << why;
        }
    }
    RunResult RunWithOldDriver(const Disk& diskA, unsigned driverMode, unsigned directoryMode) {
        PutOldFile("DRIVER", "old driver");
        fs::permissions(InWork("DRIVER"), static_cast<fs::perms>(driverMode));
        fs::permissions(m_work.Path(), static_cast<fs::perms>(directoryMode));
        fs::permissions(m_images.Path(), static_cast<fs::perms>(0755));
        const std::string image = WriteImage(d88w::WriteImage({diskA}));
        fs::permissions(image, static_cast<fs::perms>(0644));
        RunOptions options;
        options.unprivileged = true;
        return RunTool({image}, Work(), options);
    }
};

} // namespace

TEST_F(UnprivilegedRun, FileTheUserMayNotWriteIsNotReplaced) {
    // The directory lets anybody replace DRIVER by a rename; a plain create would still be
    // refused, and so is the tool.
    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunWithOldDriver(diskA, 0444, 0777);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(
        BytesEqual(ConsoleLines({"d88cut: cannot create DRIVER: Permission denied"}), run.err));
    ExpectFile("DRIVER", ToBytes("old driver"));
    ExpectSetFiles(diskA, {"DRIVER"});
    EXPECT_EQ(WorkFiles(), kAllFiles);
}

namespace {

// What nobody's run keeps of a DRIVER in a directory anybody may write: the group, where
// nobody is in it; else only the owner's bits, so that nobody's own group cannot read what the
// earlier file's group alone could.
struct GroupCase {
    const char* what;
    bool ownedByNobody; // else by root
    unsigned oldMode;
    bool inGroup; // nobody is in the earlier file's group
    bool groupKept;
    unsigned mode;
};

D88CUT_PRINTS_AS_WHAT(GroupCase)

using ReplacedGroups = CaseTable<UnprivilegedRun, GroupCase>;

} // namespace

TEST_P(ReplacedGroups, NeverOpenTheFileToAnotherGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the earlier file must belong to a group of nobody's: needs root to set up";
    }
    const GroupCase& c = GetParam();
    constexpr gid_t kGroup = 4242; // no group of nobody's own
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    ASSERT_NE(nobodyGid, kGroup);
    PutOldFile("DRIVER", "old driver");
    ASSERT_EQ(chown(InWork("DRIVER").c_str(), c.ownedByNobody ? nobodyUid : 0, kGroup), 0);
    fs::permissions(InWork("DRIVER"), static_cast<fs::perms>(c.oldMode));
    fs::permissions(m_work.Path(), static_cast<fs::perms>(0777));
    fs::permissions(m_images.Path(), static_cast<fs::perms>(0755));
    const Disk diskA = d88w::SetDisk('A');
    const std::string image = WriteImage(d88w::WriteImage({diskA}));
    fs::permissions(image, static_cast<fs::perms>(0644));
    RunOptions options;
    options.unprivileged = true;
    options.extraGroup = c.inGroup ? static_cast<long>(kGroup) : -1;
    const RunResult run = RunTool({image}, Work(), options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    ExpectSetFiles(diskA);
    struct stat status {};
    ASSERT_EQ(lstat(InWork("DRIVER").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << status.st_mode;
    EXPECT_EQ(status.st_uid, nobodyUid);
    EXPECT_EQ(status.st_gid, c.groupKept ? kGroup : nobodyGid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedGroups,
    ::testing::Values(GroupCase{"a group nobody is in is kept", true, 0640, true, true, 0640},
                      // The group could read and write it, others only write.
                      GroupCase{"a group nobody is not in leaves only the owner's bits", false,
                                0662, false, false, 0600}),
    NamedByWhat());

namespace {

// What the directory refuses: in a sticky directory (as /tmp), a file of another user's cannot
// be replaced by a rename even where it may be written, and a directory the user may not write
// refuses every create. Each file is reported with the system's reason, an earlier file stays,
// and no temporary file is left.
struct RefusalCase {
    const char* what;
    unsigned directoryMode;
    std::vector<std::string> err;
    std::set<std::string> written; // the new files, besides the earlier DRIVER
};

D88CUT_PRINTS_AS_WHAT(RefusalCase)

using DirectoryRefusals = CaseTable<UnprivilegedRun, RefusalCase>;

} // namespace

TEST_P(DirectoryRefusals, AreReportedAndLeaveNoTemporaryFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the earlier file must belong to another user: needs root to set up";
    }
    // DRIVER belongs to root and anybody may write it.
    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunWithOldDriver(diskA, 0666, GetParam().directoryMode);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(BytesEqual(ConsoleLines(GetParam().err), run.err));
    ExpectFile("DRIVER", ToBytes("old driver"));
    std::set<std::string> except = kAllFiles;
    for (const std::string& name : GetParam().written) {
        except.erase(name);
    }
    except.insert("DRIVER");
    ExpectSetFiles(diskA, except);
    std::set<std::string> files = GetParam().written;
    files.insert("DRIVER");
    EXPECT_EQ(WorkFiles(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryRefusals,
    ::testing::Values(RefusalCase{"sticky directory",
                                  01777,
                                  {"d88cut: cannot create DRIVER: Operation not permitted"},
                                  {"MUS00", "MUS01", "MUS02"}},
                      RefusalCase{"directory not writable",
                                  0755,
                                  {"d88cut: cannot create DRIVER: Permission denied",
                                   "d88cut: cannot create MUS00: Permission denied",
                                   "d88cut: cannot create MUS01: Permission denied",
                                   "d88cut: cannot create MUS02: Permission denied"},
                                  {}}),
    NamedByWhat());

#ifdef __linux__

namespace {

volatile std::sig_atomic_t g_leaseBreaks = 0;

extern "C" void OnLeaseBreak(int) {
    g_leaseBreaks = g_leaseBreaks + 1;
}

} // namespace

TEST_F(ToolEnvironmentTest, ALeaseOnAnEarlierFileIsNeitherBrokenNorInTheWay) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << "a Linux lease means nothing to the Windows program wine runs";
    }
    // Samba's kernel oplocks and some indexers hold a read lease on files they serve: the run
    // replaces DRIVER without ever opening it, so the holder is not told to let go, and the
    // file is not refused as "Resource temporarily unavailable".
    PutOldFile("DRIVER", "old driver");
    const int fd = open(InWork("DRIVER").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct sigaction breaks {};
    breaks.sa_handler = OnLeaseBreak;
    sigemptyset(&breaks.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGIO, &breaks, &before), 0);
    g_leaseBreaks = 0;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        close(fd);
        sigaction(SIGIO, &before, nullptr);
        GTEST_SKIP() << "no read lease can be taken here: " << std::strerror(error);
    }
    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunOn({diskA});
    const int lease = fcntl(fd, F_GETLEASE);
    fcntl(fd, F_SETLEASE, F_UNLCK);
    close(fd);
    sigaction(SIGIO, &before, nullptr);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    ExpectSetFiles(diskA);
    EXPECT_EQ(lease, F_RDLCK);
    EXPECT_EQ(g_leaseBreaks, 0);
}

#endif

// --- Runs at the same time ---------------------------------------------------------------------

TEST_F(ToolEnvironmentTest, ConcurrentRunsInOneDirectoryEachWriteWholeFiles) {
    // Rounds of runs on two different images at once, all in one directory: every run reports
    // only its own progress, and every file is whole and from one image.
    const Disk first = d88w::SetDisk('A');
    const Disk second = AlteredCopy(first);
    const std::string firstPath = WriteImage(d88w::WriteImage({first}), "first.d88");
    const std::string secondPath = WriteImage(d88w::WriteImage({second}), "second.d88");
    // An emulator starts each run far more slowly.
    const int rounds = ToolEmulator().empty() ? 25 : 3;
    constexpr int kPairsPerRound = 4;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<ToolRun>> runs;
        for (int pair = 0; pair < kPairsPerRound; ++pair) {
            runs.push_back(std::make_unique<ToolRun>(std::vector<std::string>{firstPath}, Work()));
            runs.push_back(std::make_unique<ToolRun>(std::vector<std::string>{secondPath}, Work()));
        }
        for (const auto& run : runs) {
            const RunResult result = run->Wait();
            EXPECT_EQ(result.status, 0);
            EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), result.out));
            EXPECT_TRUE(result.err.empty()) << std::string(result.err.begin(), result.err.end());
        }
        ASSERT_EQ(WorkFiles(), kAllFiles) << "round " << round;
        for (const d88w::FileRun& file : d88w::kSetFiles) {
            const Bytes actual = ReadFileBytes(InWork(file.name));
            ASSERT_TRUE(actual == SetFile(first, file) || actual == SetFile(second, file))
                << file.name << " in round " << round << " is from neither image";
        }
    }
}

// --- Interrupts --------------------------------------------------------------------------------

TEST_F(ToolEnvironmentTest, InterruptsLeaveNoStrayFileAndNoPartialFile) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kPosixSignals;
    }
    // Many runs, each sent an ending signal (Ctrl-C, kill, a closed terminal, Ctrl-\, a timer,
    // a user signal, a CPU-time limit, a power failure, an abort, a real-time signal) at a
    // random moment from its start to a little past its usual end. Each working directory
    // holds earlier files of every name.
    const Disk diskA = d88w::SetDisk('A');
    const std::string image = WriteImage(d88w::WriteImage({diskA}));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunTool({image}, Work()).status, 0);
    const auto usual = std::chrono::steady_clock::now() - started;

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, (usual * 3 / 2).count());
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGALRM,
                           SIGUSR1, SIGXCPU, SIGPWR, SIGABRT, SIGRTMIN};
    constexpr int kWaves = 50;
    constexpr int kRunsPerWave = 12;
    for (int wave = 0; wave < kWaves; ++wave) {
        std::vector<std::unique_ptr<ScratchDir>> dirs;
        std::vector<std::unique_ptr<ToolRun>> runs;
        std::vector<std::pair<std::chrono::steady_clock::time_point, int>> sends;
        std::vector<int> sent(kRunsPerWave);
        for (int i = 0; i < kRunsPerWave; ++i) {
            dirs.push_back(std::make_unique<ScratchDir>());
            for (const std::string& name : kAllFiles) {
                dirs.back()->Write(name, ToBytes("old " + name));
            }
            sent[static_cast<std::size_t>(i)] = signals[random() % std::size(signals)];
            const auto at = std::chrono::steady_clock::now() +
                            std::chrono::steady_clock::duration(moment(random));
            runs.push_back(std::make_unique<ToolRun>(std::vector<std::string>{image},
                                                     dirs.back()->Path().string()));
            sends.emplace_back(at, i);
        }
        std::sort(sends.begin(), sends.end());
        for (const auto& send : sends) {
            std::this_thread::sleep_until(send.first);
            runs[static_cast<std::size_t>(send.second)]->Signal(
                sent[static_cast<std::size_t>(send.second)]);
        }
        for (int i = 0; i < kRunsPerWave; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const RunResult result = runs[index]->Wait();
            // Ended by the signal as its default action ends a process, or done before it came.
            if (result.signal != 0) {
                EXPECT_EQ(result.signal, sent[index]);
            } else {
                EXPECT_EQ(result.status, 0);
            }
            // Under qemu-user the emulator's own line on a signal that dumps core is no word of
            // the tool's: the runner keeps it apart (RunResult::emulatorNote).
            EXPECT_TRUE(result.err.empty()) << std::string(result.err.begin(), result.err.end());
            ASSERT_EQ(dirs[index]->Names(), kAllFiles) << "wave " << wave << " run " << i;
            for (const d88w::FileRun& file : d88w::kSetFiles) {
                const Bytes actual = ReadFileBytes(dirs[index]->Path() / file.name);
                ASSERT_TRUE(actual == ToBytes(std::string("old ") + file.name) ||
                            actual == SetFile(diskA, file))
                    << file.name << " is neither the earlier file nor the whole new one";
            }
        }
    }
}
