// d88cut on archives: every format cuts the set as the plain image does, a set split into one
// member a disk is cut whole, what is not a D88 image is passed over, and what cannot be read
// (damage, an encrypted member, a bomb) is an image that cannot be opened. No name from an
// archive reaches the file system.
#include "ArchiveFixtures.h"
#include "ToolFixture.h"

#include <chrono>

using namespace testsupport;

namespace {

const Disk kSetA = d88w::SetDisk('A');
const Bytes kSet = d88w::WriteImage({kSetA, d88w::SetDisk('B'), d88w::SetDisk('C')});

std::vector<std::string> SetLines() {
    std::vector<std::string> lines = kDiskALines;
    lines.push_back(kDiskB);
    lines.push_back(kDiskC);
    return lines;
}

struct ArchiveCase {
    std::string what;
    Bytes archive;
};

std::vector<ArchiveCase> EachFormat() {
    const std::vector<ArchiveEntry> entries = {{"set.d88", kSet}};
    return {
        {"zip stored", MakeArchive(ArchiveFormat::ZipStored, entries)},
        {"zip deflate", MakeArchive(ArchiveFormat::ZipDeflate, entries)},
        {"zip64", MakeArchive(ArchiveFormat::Zip64, entries)},
        {"7z LZMA", MakeArchive(ArchiveFormat::SevenZipLzma, entries)},
        {"7z LZMA2", MakeArchive(ArchiveFormat::SevenZipLzma2, entries)},
        {"gzip", MakeArchive(ArchiveFormat::Gzip, entries)},
        {"LZH lh0 level 0", MakeStoredLzh(entries, 0)},
        {"LZH lh0 level 1", MakeStoredLzh(entries, 1)},
        {"LZH lh0 level 2", MakeStoredLzh(entries, 2)},
        {"LZH lh5", ReadFileBytes(std::string(D88CUT_SAMPLES_DIR) + "/archives/set-lh5.lzh")},
    };
}

// This file's suites, on the shared fixture.
using ToolArchiveTest = ToolTest;
class ArchiveCut : public ToolTest, public ::testing::WithParamInterface<ArchiveCase> {};

// Says what the run wrote on standard error after the open failure: the archive's path and
// `reason` at its end.
void ExpectUnreadable(const RunResult& run, const std::string& reason) {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    const std::string err(run.err.begin(), run.err.end());
    const Bytes first = ConsoleLines({kOpenFailed});
    EXPECT_EQ(err.substr(0, first.size()), std::string(first.begin(), first.end()));
    EXPECT_NE(err.find("d88cut: cannot read "), std::string::npos) << err;
    EXPECT_NE(err.find(": " + reason), std::string::npos) << err;
}

} // namespace

TEST_P(ArchiveCut, CutsTheSetAsThePlainImage) {
    const RunResult run = RunTool({WriteImage(GetParam().archive, "set.archive")}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(SetLines()), run.out));
    EXPECT_TRUE(run.err.empty());
    ExpectSetFiles(kSetA);
    EXPECT_EQ(WorkFiles(), kAllFiles);
}

INSTANTIATE_TEST_SUITE_P(ToolArchiveTest, ArchiveCut, ::testing::ValuesIn(EachFormat()),
                         [](const auto& info) { return CaseName(info.param.what); });

// diskA, diskB, diskC in one zip, with a readme, a picture and members named as output files
// (or outside the folder) between them: the set as one image, the rest passed over, and no file
// but the four.
TEST_F(ToolArchiveTest, SplitSetInOneArchiveIsCutWhole) {
    const Bytes picture(3000, 0x89);
    const Bytes archive = MakeArchive(
        ArchiveFormat::ZipDeflate,
        {{"readme.txt", ToBytes("Disks of the set\n")},
         {"diskA.d88", d88w::WriteImage({kSetA})},
         {"DRIVER", picture},
         {"../escape.d88", ToBytes("not an image")},
         {"diskB.d88", d88w::WriteImage({d88w::SetDisk('B')})},
         {"\x83\x66\x83\x42\x83\x58\x83\x4E C.d88", d88w::WriteImage({d88w::SetDisk('C')})}},
        false);
    const RunResult whole = RunOnBytes(kSet);
    const RunResult run = RunTool({WriteImage(archive, "set.zip")}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(whole.out, run.out));
    EXPECT_TRUE(BytesEqual(ConsoleLines(SetLines()), run.out));
    EXPECT_TRUE(run.err.empty());
    ExpectSetFiles(kSetA);
    EXPECT_EQ(WorkFiles(), kAllFiles);
    EXPECT_FALSE(fs::exists(m_work.Path().parent_path() / "escape.d88"));
}

// No D88 image in it: as an image with no disk of the set, status 0 and nothing cut.
TEST_F(ToolArchiveTest, ArchiveWithoutImagesIsASetWithoutDisks) {
    const Bytes archive =
        MakeArchive(ArchiveFormat::SevenZipLzma2, {{"readme.txt", ToBytes("nothing here\n")}});
    const RunResult run = RunTool({WriteImage(archive, "set.7z")}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(run.err.empty());
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ToolArchiveTest, UnreadableArchivesAreImagesThatCannotBeOpened) {
    const Bytes zip = MakeArchive(ArchiveFormat::ZipDeflate, {{"set.d88", kSet}});
    struct Case {
        const char* what;
        Bytes archive;
        std::string reason;
    };
    const Case cases[] = {
        {"truncated", Bytes(zip.begin(), zip.begin() + zip.size() / 2), ""},
        {"encrypted", MakeArchive(ArchiveFormat::ZipEncrypted, {{"set.d88", kSet}}),
         "member 'set.d88' is encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectUnreadable(RunTool({WriteImage(c.archive, "set.zip")}, Work()), c.reason);
        EXPECT_TRUE(WorkFiles().empty());
    }
}

// 2 GiB of zeros, stated or found by inflating: refused within seconds, nothing cut.
TEST_F(ToolArchiveTest, ZipBombIsRefused) {
    for (const bool stated : {true, false}) {
        SCOPED_TRACE(stated ? "stated" : "unstated");
        const Bytes bomb = MakeZerosZip("set.d88", std::uint64_t{2} << 30, stated);
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = RunTool({WriteImage(bomb, "set.zip")}, Work());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0); // generous for a sanitizer build or wine
        ExpectUnreadable(run, "member 'set.d88' is larger than 128 MiB");
        EXPECT_TRUE(WorkFiles().empty());
    }
}

// The archive given under an output name is never replaced, as the image is not.
TEST_F(ToolArchiveTest, ArchiveAtAnOutputNameIsNotReplaced) {
    const Bytes archive = MakeArchive(ArchiveFormat::ZipDeflate, {{"set.d88", kSet}});
    m_work.Write("MUS01", archive);
    const RunResult run = RunTool({"MUS01"}, Work());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(SetLines()), run.out));
    EXPECT_TRUE(BytesEqual(ConsoleLines({"d88cut: MUS01 not written: it is the image being read"}),
                           run.err));
    EXPECT_TRUE(BytesEqual(archive, ReadFileBytes(InWork("MUS01"))));
    ExpectSetFiles(kSetA, {"MUS01"});
}
