// d88info on archives: every member an image of its own, named ARCHIVE[MEMBER] in the text and
// the summary, and by the archive's path and the member's name apart in the JSON; -r counts
// archived images; a member that is an archive is not opened; what cannot be read is said and
// the run goes on.
#include "ArchiveFixtures.h"
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

using namespace testsupport;
using json = nlohmann::json;

namespace {

const Bytes kDiskA = d88w::WriteImage({d88w::SetDisk('A')});
const Bytes kDiskB = d88w::WriteImage({d88w::SetDisk('B')});
const std::string kSjisName = "\x83\x66\x83\x42\x83\x58\x83\x4E C.d88"; // ディスク C
const std::string kSjisText = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF C.d88"; // as UTF-8

std::vector<std::string> Lines(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    return lines;
}

} // namespace

TEST(InfoArchiveTest, SummaryNamesEveryMemberWithItsArchive) {
    ScratchDir dir;
    const Bytes zip = MakeArchive(ArchiveFormat::ZipDeflate,
                                  {{"disks/", {}, true},
                                   {"disks/diskA.d88", kDiskA},
                                   {"readme.txt", ToBytes("two disks\n")},
                                   {kSjisName, kDiskB},
                                   {"odd]name[.d88", kDiskB},
                                   {"esc\x1B.d88", kDiskB}},
                                  false);
    const std::string path = dir.Write("set.zip", zip);
    const RunResult run = RunInfo({"-s", path}, dir.Path().string());
    EXPECT_EQ(run.status, 8) << Text(run.err);
    const std::string b = "D88 image, 1 disk (2D, 348,848 bytes): Disk B (disk 0)";
    EXPECT_EQ(
        Lines(run.out),
        (std::vector<std::string>{
            path + "[disks/diskA.d88]: D88 image, 1 disk (2D, 348,848 bytes): Disk A (disk 0); "
                   "Disk A cut in full",
            path + "[readme.txt]: not a D88 image: 10 bytes, shorter than one disk header "
                   "(688 bytes)",
            path + "[" + kSjisText + "]: " + b,
            // The report doubles every backslash of a path, the escapes' too.
            path + "[odd\\\\]name\\\\[.d88]: " + b,
            path + "[esc\\x1B.d88]: " + b,
            "total: 5 images: 4 D88 images (1 with Disk A, 0 of them not cut in full), 1 not "
            "D88 image, 0 not opened, 0 not followed, 0 not read",
        }));
    EXPECT_TRUE(run.err.empty()) << Text(run.err);
}

TEST(InfoArchiveTest, JsonNamesArchiveAndMemberApart) {
    const std::string why = WhyNamesCannotConvert(false);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchDir dir;
    const std::string utf8 = "\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88.d88"; // セット.d88
    const std::string zip =
        dir.Write("set.zip", MakeArchive(ArchiveFormat::ZipDeflate, {{kSjisName, kDiskA}}, false));
    const std::string sevenZip =
        dir.Write("set.7z", MakeArchive(ArchiveFormat::SevenZipLzma2, {{utf8, kDiskA}}));
    const RunResult run = RunInfo({"--json", zip, sevenZip}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    const std::vector<std::string> documents = Lines(run.out);
    ASSERT_EQ(documents.size(), 2u);
    const json first = json::parse(documents[0]);
    EXPECT_EQ(first["image"], zip + "[" + kSjisText + "]");
    EXPECT_EQ(first["archive"]["path"], zip);
    EXPECT_EQ(first["archive"]["member"]["text"], kSjisText);
    EXPECT_EQ(first["archive"]["member"]["hex"], "836683428358834E20432E643838");
    EXPECT_EQ(first["disks"][0]["d88cut"]["verdict"], "disk-a");
    const json second = json::parse(documents[1]);
    EXPECT_EQ(second["archive"]["path"], sevenZip);
    EXPECT_EQ(second["archive"]["member"]["text"], utf8);
    EXPECT_TRUE(second["archive"]["member"]["hex"].is_null());
    // A file of its own has no archive.
    const std::string plain = dir.Write("plain.d88", kDiskA);
    const RunResult alone = RunInfo({"--json", plain}, dir.Path().string());
    EXPECT_TRUE(json::parse(Text(alone.out))["archive"].is_null());
}

// -r opens the archives it meets and counts their members among the images; a member that is
// itself an archive is reported as one and not opened; a member that cannot be read is said
// on standard error, status 1, and the members and files after it are still reported.
TEST(InfoArchiveTest, RecursiveRunCountsArchivedImages) {
    ScratchDir dir;
    const Bytes inner = MakeArchive(ArchiveFormat::ZipStored, {{"deep.d88", kDiskA}});
    dir.Write("a.d88", kDiskA);
    dir.Write("b.lzh", MakeStoredLzh({{"diskA.d88", kDiskA}, {"diskB.d88", kDiskB}}, 2));
    dir.Write("c.7z", MakeArchive(ArchiveFormat::SevenZipLzma, {{"inner.zip", inner}}));
    dir.Write("d.zip", MakeArchive(ArchiveFormat::ZipEncrypted, {{"locked.d88", kDiskA}}));
    dir.Write("e.d88.gz", MakeArchive(ArchiveFormat::Gzip, {{"e.d88", kDiskB}}));
    const std::string root = dir.Path().string();
    const RunResult run = RunInfo({"-s", "-r", root}, root);
    // Trouble (the encrypted member) and not a D88 image (the archive inside the archive).
    EXPECT_EQ(run.status, 1 | 8);
    const std::string e = "D88 image, 1 disk (2D, 348,848 bytes): Disk B (disk 0)";
    const std::string a =
        "D88 image, 1 disk (2D, 348,848 bytes): Disk A (disk 0); Disk A cut in full";
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  root + "/a.d88: " + a,
                  root + "/b.lzh[diskA.d88]: " + a,
                  root + "/b.lzh[diskB.d88]: " + e,
                  root + "/c.7z[inner.zip]: not a D88 image: a zip archive, "
                         "not opened",
                  root + "/d.zip: cannot read: member 'locked.d88' is encrypted",
                  // A gzip file whose header keeps no name: libarchive names its data so.
                  root + "/e.d88.gz[data]: " + e,
                  "total: 6 images: 4 D88 images (2 with Disk A, 0 of them not cut "
                  "in full), 1 not D88 image, 1 not opened, 0 not followed, 0 not read",
              }));
    EXPECT_EQ(Text(run.err),
              "d88info: cannot read '" + root + "/d.zip': member 'locked.d88' is encrypted\n");
}

TEST(InfoArchiveTest, DamagedArchiveIsSaidAndTheRunGoesOn) {
    ScratchDir dir;
    const Bytes zip = MakeArchive(ArchiveFormat::ZipDeflate, {{"set.d88", kDiskA}});
    const std::string cut = dir.Write("set.zip", Bytes(zip.begin(), zip.begin() + 2000));
    const std::string plain = dir.Write("plain.d88", kDiskA);
    const RunResult run = RunInfo({"-s", cut, plain}, dir.Path().string());
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(cut + ": cannot read: member 'set.d88': ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(plain + ": D88 image", 0), 0u) << lines[1];
    EXPECT_EQ(Text(run.err).rfind("d88info: cannot read '" + cut + "': member 'set.d88': ", 0), 0u)
        << Text(run.err);
}
