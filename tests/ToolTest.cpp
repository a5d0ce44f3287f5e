// The built d88cut run as a user runs it: standard output and standard error byte for byte, the
// exit status, and every file it leaves in its working directory.
#include "ToolFixture.h"

#include <cstdint>
#include <fstream>
#include <map>

using namespace testsupport;
using d88w::FindSector;
using d88w::RemoveSector;

namespace {

d88w::Sector& IdSector(Disk& disk) {
    return disk.tracks[79]->sectors[15];
}

Disk WithSignature(Disk disk, std::uint8_t first, std::uint8_t second) {
    IdSector(disk).data[0] = first;
    IdSector(disk).data[1] = second;
    return disk;
}

} // namespace

// --- Command line ------------------------------------------------------------------------------

// "/?" asks a Windows program for its help, and the help points to the README.txt beside the
// program, as there is no man page there; elsewhere "/?" is a path like any other, to both
// programs, and the help points to the man page (d88info.exe's answer is asked by
// tests/windows.sh).
TEST_F(ToolTest, SlashQuestionMarkIsTheHelpOnWindowsOnly) {
    const RunResult run = RunTool({"/?"}, Work());
    const std::string out(run.out.begin(), run.out.end());
    const RunResult help = RunTool({"--help"}, Work());
    const std::string helpOut(help.out.begin(), help.out.end());
    const auto lines = [](const std::vector<std::string>& texts) {
        const Bytes bytes = ConsoleLines(texts);
        return std::string(bytes.begin(), bytes.end());
    };
    if (ToolIsWindowsProgram()) {
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.err.empty());
        EXPECT_EQ(out, helpOut);
        EXPECT_EQ(out.rfind(lines({"Usage: d88cut [d88file]"}), 0), 0u) << out;
        EXPECT_NE(out.find(lines({"  -h, --help, /?  show this text"})), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.rfind("More:")), lines({"More: README.txt, beside d88cut.exe"}));
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << out;
        EXPECT_TRUE(BytesEqual(ConsoleLines({kOpenFailed}), run.err));
        EXPECT_EQ(helpOut.substr(helpOut.rfind("More:")), "More: man d88cut\n");

        RunOptions options;
        options.exe = D88INFO_EXE_PATH;
        const RunResult info = RunTool({"/?"}, Work(), options);
        EXPECT_EQ(info.status, 1);
        EXPECT_TRUE(info.out.empty()) << std::string(info.out.begin(), info.out.end());
        EXPECT_EQ(std::string(info.err.begin(), info.err.end()),
                  "d88info: cannot open '/?': No such file or directory\n");
        const RunResult infoHelp = RunTool({"--help"}, Work(), options);
        const std::string infoHelpOut(infoHelp.out.begin(), infoHelp.out.end());
        EXPECT_NE(infoHelpOut.find("(schema: man d88info)"), std::string::npos) << infoHelpOut;
    }
}

TEST_F(ToolTest, WrongArgumentCountPrintsUsageWithArgumentZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"a.d88", "b.d88"}}) {
        RunOptions options;
        options.argv0 = "./some name/d88cut";
        const RunResult run = RunTool(args, Work(), options);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        if (!ToolGetsArgumentZero()) {
            // Under wine the tool's argument 0 is wine's rendering of its path.
            const std::string err(run.err.begin(), run.err.end());
            EXPECT_EQ(err.rfind("Usage: ", 0), 0u) << err;
            const std::string end = ToolWritesCrLf() ? "\r\n" : "\n";
            EXPECT_NE(err.find(" [d88file]" + end), std::string::npos) << err;
        } else {
            EXPECT_TRUE(BytesEqual(ConsoleLines({"Usage: ./some name/d88cut [d88file]"}), run.err));
        }
    }
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ToolTest, UnopenableImageIsReportedWithStatusOne) {
    const RunResult run = RunTool({(m_images.Path() / "missing.d88").string()}, Work());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(BytesEqual(ConsoleLines({kOpenFailed}), run.err));
    EXPECT_TRUE(WorkFiles().empty());
}

// --- Walk and identification -------------------------------------------------------------------

// Earlier files past what a signed 32-bit file size holds, as a disk's whole dump left under an
// output's name: a 32-bit build without large-file calls cannot even look at them to replace
// them. Sparse, so they take no room.
TEST_F(ToolTest, EarlierFilesPastTwoGibAreReplaced) {
    const std::map<std::string, std::uint64_t> oldSizes = {
        {"DRIVER", std::uint64_t{1} << 31},       // the first size a signed 32-bit one misses
        {"MUS00", (std::uint64_t{1} << 32) + 1}}; // past 32 bits altogether
    for (const auto& [name, size] : oldSizes) {
        std::ofstream out(InWork(name), std::ios::binary);
        out << "old " << name;
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\xE5');
        out.close();
        ASSERT_TRUE(out.good()) << "cannot write a sparse file of " << size << " bytes here";
    }
    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunOn({diskA});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    for (const auto& [name, size] : oldSizes) {
        // Read back only once it is no longer the earlier file, which no 32-bit memory holds.
        std::ifstream in(InWork(name), std::ios::binary | std::ios::ate);
        ASSERT_NE(static_cast<std::uint64_t>(in.tellg()), size) << name << " was not replaced";
    }
    ExpectSetFiles(diskA);
    EXPECT_EQ(WorkFiles(), kAllFiles) << "no temporary file may be left behind";
}

TEST_F(ToolTest, UnknownSignaturesAreSkippedSilently) {
    const Disk base = d88w::SetDisk('B');
    const RunResult run = RunOn({WithSignature(base, 'D', 'D'), WithSignature(base, 'd', 'A'),
                                 WithSignature(base, 'D', 0), WithSignature(base, 'A', 'D'), base});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines({kDiskB}), run.out));
    EXPECT_TRUE(run.err.empty());
    EXPECT_TRUE(WorkFiles().empty());
}

namespace {

struct SilentCase {
    const char* what;
    Bytes image;
};

D88CUT_PRINTS_AS_WHAT(SilentCase)

using SilentRun = CaseTable<ToolTest, SilentCase>;

} // namespace

TEST_P(SilentRun, PrintsNothingWritesNothingAndExitsZero) {
    const RunResult run = RunOnBytes(GetParam().image);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.empty()) << std::string(run.out.begin(), run.out.end());
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    EXPECT_TRUE(WorkFiles().empty());
}

namespace {

// The disks given, then a complete Disk A: the walk must end before it.
Bytes SetAfter(std::vector<Disk> first) {
    first.push_back(d88w::SetDisk('A'));
    return d88w::WriteImage(first);
}

Disk WithoutTrack(Disk disk, int track) {
    disk.tracks[track].reset();
    return disk;
}

Disk WithIdData(std::size_t size) {
    Disk disk = d88w::SetDisk('B');
    IdSector(disk).data.resize(size);
    return disk;
}

Disk WithoutIdSector() {
    Disk disk = d88w::SetDisk('B');
    RemoveSector(disk, 79, 16);
    return disk;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentRun,
    ::testing::Values(SilentCase{"empty file", {}}, SilentCase{"short file", Bytes(687, 0)},
                      SilentCase{"no tracks", SetAfter({Disk{}})},
                      SilentCase{"track 79 absent",
                                 SetAfter({WithoutTrack(d88w::SetDisk('B'), 79)})},
                      SilentCase{"no sector R16", SetAfter({WithoutIdSector()})},
                      SilentCase{"128 bytes stored", SetAfter({WithIdData(128)})},
                      SilentCase{"255 bytes stored", SetAfter({WithIdData(255)})}),
    NamedByWhat());

namespace {

// Walks of whole images: the disks reported in image order, Disk A's files cut, and earlier
// files of these names replaced by them, or left as they were when no Disk A is reached.
struct WalkCase {
    const char* what;
    std::vector<Disk> disks;
    std::vector<std::string> lines;
    int diskA; // the index of the Disk A cut, -1 for none
};

D88CUT_PRINTS_AS_WHAT(WalkCase)

using Walk = CaseTable<ToolTest, WalkCase>;

} // namespace

TEST_P(Walk, ReportsTheDisksAndCutsDiskA) {
    const WalkCase& walk = GetParam();
    for (const std::string& name : kAllFiles) {
        PutOldFile(name, "old " + name);
    }
    const RunResult run = RunOn(walk.disks);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(walk.lines), run.out));
    EXPECT_TRUE(run.err.empty()) << std::string(run.err.begin(), run.err.end());
    if (walk.diskA >= 0) {
        ExpectSetFiles(walk.disks[static_cast<std::size_t>(walk.diskA)]);
    } else {
        for (const std::string& name : kAllFiles) {
            ExpectFile(name, ToBytes("old " + name));
        }
    }
    EXPECT_EQ(WorkFiles(), kAllFiles) << "no temporary file may be left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Walk,
    ::testing::Values(
        WalkCase{"complete set",
                 {d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')},
                 Concat({kDiskALines, {kDiskB, kDiskC}}),
                 0},
        WalkCase{"image order",
                 {d88w::SetDisk('C'), d88w::SetDisk('B'), d88w::SetDisk('A')},
                 Concat({{kDiskC, kDiskB}, kDiskALines}),
                 2},
        // The walk ends at an identification sector it cannot read, before the Disk A after it.
        WalkCase{"unreadable identification sector",
                 {d88w::SetDisk('C'), WithIdData(128), d88w::SetDisk('A')},
                 {kDiskC},
                 -1}),
    NamedByWhat());

TEST_F(ToolTest, StoredSizesLargerThanTheSizeCodeAreCutToIt) {
    // The identification sector and one DRIVER sector store 512 bytes under N 1: only their
    // first 256 bytes count.
    Disk diskA = WithIdData(512);
    IdSector(diskA).data[1] = 'A';
    FindSector(diskA, 72, 7)->data = d88w::PatternData(1, 99, 512);
    const RunResult run = RunOn({diskA});
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    ExpectSetFiles(diskA);
}

TEST_F(ToolTest, DiskAIsCutEachTimeItOccurs) {
    const Disk first = d88w::SetDisk('A');
    const Disk second = AlteredCopy(first);
    const RunResult run = RunOn({first, second});
    EXPECT_TRUE(BytesEqual(ConsoleLines(Concat({kDiskALines, kDiskALines})), run.out));
    ExpectSetFiles(second);
}

TEST_F(ToolTest, TrackOffsetsPointingBackIntoDiskAAreAbsent) {
    // A header-only disk after Disk A whose track table points back, by negative offsets, at
    // Disk A's tracks: it has no track, so its identification sector is unreadable and the
    // walk ends there. Disk A is cut once.
    const Disk diskA = d88w::SetDisk('A');
    const Bytes first = d88w::WriteDisk(diskA);
    Disk echo;
    echo.diskSize = 0x2B0;
    for (int track = 0; track < d88w::kTrackCount; ++track) {
        echo.trackOffsets[static_cast<std::size_t>(track)] = static_cast<std::uint32_t>(
            TrackOffsetIn(first, track) - static_cast<std::int64_t>(first.size()));
    }
    const RunResult run = RunOn({diskA, echo, d88w::SetDisk('B')});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(run.err.empty());
    ExpectSetFiles(diskA);
}

TEST_F(ToolTest, OnlyTheFirst64DisksAreWalked) {
    // Small disks: only the identification sector and, for Disk A, the tracks of its files.
    Disk plain;
    plain.tracks[79] = d88w::Track{{}};
    plain.tracks[79]->sectors.push_back(d88w::SetDisk('B').tracks[79]->sectors[15]);
    plain.tracks[79]->sectors[0].data[0] = 'X';
    const Disk diskA = d88w::CompactSetDisk('A');
    std::vector<Disk> disks(63, plain);
    disks.push_back(diskA);
    RunResult run = RunOn(disks);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));

    fs::remove_all(m_work.Path());
    fs::create_directory(m_work.Path());
    disks.insert(disks.begin(), plain);
    run = RunOn(disks);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(WorkFiles().empty());
}

// --- Extraction failures -----------------------------------------------------------------------

namespace {

struct BrokenRunCase {
    const char* what;
    int track; // the sector removed, or the whole track for R 0
    int r;
    const char* file; // the file whose run it breaks
    const char* old;  // that file's earlier contents, which must stay
    bool announced;   // whether "cutting ... " names the file
    const char* err;  // empty for none
};

D88CUT_PRINTS_AS_WHAT(BrokenRunCase)

using BrokenRun = CaseTable<ToolTest, BrokenRunCase>;

} // namespace

TEST_P(BrokenRun, WritesNoFile) {
    const BrokenRunCase& c = GetParam();
    Disk diskA = d88w::SetDisk('A');
    if (c.r == 0) {
        diskA.tracks[c.track].reset();
    } else {
        RemoveSector(diskA, c.track, c.r);
    }
    PutOldFile(c.file, c.old);
    const RunResult run = RunOn({diskA});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines = kDiskALines;
    if (!c.announced) {
        lines.erase(std::find(lines.begin(), lines.end(), Cutting(c.file)));
    }
    EXPECT_TRUE(BytesEqual(ConsoleLines(lines), run.out));
    EXPECT_TRUE(BytesEqual(*c.err == '\0' ? Bytes{} : ConsoleLines({c.err}), run.err));
    ExpectFile(c.file, ToBytes(c.old));
    ExpectSetFiles(diskA, {c.file});
    EXPECT_EQ(WorkFiles(), kAllFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRun,
    ::testing::Values(
        // A run of which not even the first sector can be read is passed over in silence.
        BrokenRunCase{"track absent", 72, 0, "DRIVER", "old driver", false, ""},
        // MUS00 reads track 73 R 4 to 16 and track 74 R 1 to 5.
        BrokenRunCase{"in the middle", 74, 2, "MUS00", "old mus00", true,
                      "d88cut: MUS00 not written: only 3584 of 4608 bytes could be read from the "
                      "image"},
        // DRIVER ends at track 73 R 1. Only the last sector missing: the file would otherwise
        // end in whatever the work buffer held before.
        BrokenRunCase{"at its last sector", 73, 1, "DRIVER", "old driver", true,
                      "d88cut: DRIVER not written: only 3072 of 3328 bytes could be read from the "
                      "image"}),
    NamedByWhat());

TEST_F(ToolTest, DirectoryInAFilesPlaceIsReportedAndTheRestIsCut) {
    fs::create_directory(InWork("DRIVER"));
    const Disk diskA = d88w::SetDisk('A');
    const RunResult run = RunOn({diskA});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    const std::string err(run.err.begin(), run.err.end());
    EXPECT_EQ(err.rfind("d88cut: cannot create DRIVER: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_directory(InWork("DRIVER")));
    ExpectSetFiles(diskA, {"DRIVER"});
    EXPECT_EQ(WorkFiles(), kAllFiles);
}

namespace {

// The image itself at an output name: the run holds it open, so the name that leads to it is
// known to be the disks being read, which a replace would take away (often their only copy).
enum class ImageAtName { Itself, Symlink, HardLink };

struct ImageAtNameCase {
    const char* what;
    ImageAtName how;
};

D88CUT_PRINTS_AS_WHAT(ImageAtNameCase)

using ImageAsOutput = CaseTable<ToolTest, ImageAtNameCase>;

} // namespace

TEST_P(ImageAsOutput, IsRefusedAndTheRestIsCut) {
    const ImageAtNameCase& c = GetParam();
    const Disk diskA = d88w::SetDisk('A');
    const Bytes image = d88w::WriteImage({diskA});
    std::string path = "MUS01";
    if (c.how == ImageAtName::Itself) {
        m_work.Write("MUS01", image);
    } else {
        path = WriteImage(image);
        std::error_code error;
        if (c.how == ImageAtName::Symlink) {
            fs::create_symlink(path, InWork("MUS01"), error);
        } else {
            fs::create_hard_link(path, InWork("MUS01"), error);
        }
        if (error) {
            GTEST_SKIP() << "no link here: " << error.message();
        }
    }
    const RunResult run = RunTool({path}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(BytesEqual(ConsoleLines({"d88cut: MUS01 not written: it is the image being read"}),
                           run.err));
    EXPECT_TRUE(BytesEqual(image, ReadFileBytes(InWork("MUS01"))));
    if (c.how != ImageAtName::Itself) {
        EXPECT_TRUE(BytesEqual(image, ReadFileBytes(path)));
    }
    EXPECT_EQ(fs::is_symlink(InWork("MUS01")), c.how == ImageAtName::Symlink);
    ExpectSetFiles(diskA, {"MUS01"});
    EXPECT_EQ(WorkFiles(), kAllFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageAsOutput,
    ::testing::Values(ImageAtNameCase{"the image itself", ImageAtName::Itself},
                      ImageAtNameCase{"a symbolic link to it", ImageAtName::Symlink},
                      ImageAtNameCase{"a hard link to it", ImageAtName::HardLink}),
    NamedByWhat());

TEST_F(ToolTest, WriteFailureIsReportedAndKeepsTheEarlierFile) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << "RLIMIT_FSIZE does not reach a Windows program under " << ToolEmulator();
    }
    const Disk diskA = d88w::SetDisk('A');
    PutOldFile("DRIVER", "old driver");
    RunOptions options;
    // As `ulimit -f` in a shell, with SIGXFSZ at its default action: the tool must not die.
    options.fileSizeLimit = 2000; // DRIVER (3328) and MUS00 (4608) cannot be written, 1536 can
    const RunResult run = RunOn({diskA}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), run.out));
    EXPECT_TRUE(BytesEqual(ConsoleLines({"d88cut: cannot write DRIVER: File too large",
                                         "d88cut: cannot write MUS00: File too large"}),
                           run.err));
    ExpectFile("DRIVER", ToBytes("old driver"));
    ExpectSetFiles(diskA, {"DRIVER", "MUS00"});
    EXPECT_EQ(WorkFiles(), (std::set<std::string>{"DRIVER", "MUS01", "MUS02"}));
}
