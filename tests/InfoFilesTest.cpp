// d88info --files: each disk's file system and its files, as text, as JSON (valid against the
// schema) and in the summary's line, and the file system's findings under --check.
#include "FsLayouts.h"
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using namespace testsupport;
using nlohmann::json;

namespace {

// Runs d88info as a separate program and compares its exit status and output with what is expected
// of two sample images and of images built in memory. Built images go from Spec through
// HuBasicDisk or N88BasicDisk to a logical disk, then through ToDisk and WriteImage to bytes,
// which Write stores in the test's scratch directory. Both builders therefore have to finish
// before the tool starts. Text output is searched for whole phrases, while JSON is parsed and read
// member by member.
class InfoFiles : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) { return m_dir.Write("image.d88", bytes); }
    ScratchDir m_dir;
};

// The tool is started in the scratch directory, so D88CUT_SAMPLES_DIR has to be absolute for this
// path to hold there.
std::string Sample(const char* name) {
    return (std::filesystem::path(D88CUT_SAMPLES_DIR) / name).string();
}

// The caller must name enough clusters for the size, since nothing here compares the two: LOOP
// below gives clusters 4 and 5 for its 5000 bytes.
d88w::FileSpec Spec(const char* name, std::uint8_t attribute, std::vector<int> clusters,
                    std::size_t size) {
    d88w::FileSpec spec;
    spec.name = ToBytes(name);
    spec.attribute = attribute;
    spec.clusters = std::move(clusters);
    spec.data = Bytes(size, 0x41);
    return spec;
}

} // namespace

TEST_F(InfoFiles, ListsTheRealHuBasicImagesPrograms) {
    const std::string path = Sample("HuBASIC_Format_2D.d88");
    const RunResult run = RunInfo({"--files", path}, m_dir.Path().string());
    EXPECT_EQ(run.status, 0);
    const std::string out = Text(run.out);
    // One search string spans three lines, so they must also be adjacent and in this order.
    EXPECT_NE(
        out.find("disk 0: file system Hu-BASIC: 2 files, 311296 bytes free\n"
                 "disk 0: file \"StopTheClock.Bas\" 1346 bytes, BASIC, 2022-02-02 21:33:00\n"
                 "disk 0: file \"StopTheClock.Asc\" 1536 bytes, ASCII, 2022-02-02 21:42:00\n"),
        std::string::npos)
        << out;
    // Without --files, the report is as it was.
    EXPECT_EQ(Text(RunInfo({path}, m_dir.Path().string()).out).find("file system"),
              std::string::npos);
}

TEST_F(InfoFiles, JsonGivesEachFileItsNameBytesAndSize) {
    const RunResult run = RunInfo(
        {"--json", "--files", Sample("CPM_Format_2D_turboCPM_X1turbo.d88")}, m_dir.Path().string());
    EXPECT_EQ(run.status, 0);
    const json doc = json::parse(Text(run.out));
    const json& fs = doc["disks"][0]["file_system"];
    EXPECT_EQ(fs["kind"], "cpm");
    EXPECT_EQ(fs["sound"], true);
    // Stops the test here if the count differs, because indexing a const array past its end is
    // undefined.
    ASSERT_EQ(fs["files"].size(), 2u);
    EXPECT_EQ(fs["files"][0]["name"]["text"], "HOGE.TXT");
    // The raw name is 11 bytes: HOGE, four padding spaces, then TXT. The text form drops the
    // padding and puts in the dot.
    EXPECT_EQ(fs["files"][0]["name"]["bytes"], "484F474520202020545854");
    EXPECT_EQ(fs["files"][0]["size"], 128);
    EXPECT_EQ(fs["files"][1]["name"]["text"], "WM.COM");
    EXPECT_EQ(fs["files"][1]["size"], 15360);
    EXPECT_EQ(fs["files"][1]["date"], nullptr);
}

TEST_F(InfoFiles, EveryDiskSaysItsFileSystemOrNone) {
    const Bytes image = d88w::WriteImage(
        {d88w::ToDisk(d88w::HuBasicDisk({Spec("A", 0x02, {4}, 10)})), d88w::SetDisk('B'),
         d88w::ToDisk(
             d88w::N88BasicDisk(0x00, {Spec("B", 0x01, {3}, 10), Spec("C", 0x80, {5}, 2000)}))});
    const std::string path = Write(image);
    // This local hides the alias json, hence the full nlohmann::json below.
    const RunResult json = RunInfo({"--json", "--files", path}, m_dir.Path().string());
    const nlohmann::json doc = nlohmann::json::parse(Text(json.out));
    EXPECT_EQ(doc["disks"][0]["file_system"]["kind"], "hu-basic");
    // The member must be present and null: operator[] on a const document may not be given a
    // missing key.
    EXPECT_EQ(doc["disks"][1]["file_system"], nullptr);
    EXPECT_EQ(doc["disks"][2]["file_system"]["kind"], "n88-basic");
    EXPECT_EQ(doc["disks"][2]["file_system"]["files"][1]["type"], "machine-code");
    // The 2000 bytes written come back as 2048, that is 8 sectors of 256.
    EXPECT_EQ(doc["disks"][2]["file_system"]["files"][1]["size"], 2048);

    const RunResult summary = RunInfo({"-s", "--files", path}, m_dir.Path().string());
    EXPECT_EQ(Text(summary.out),
              path + ": D88 image, 3 disks (2D, 348,848 bytes each): Disk B (disk 1); disk 0 "
                     "Hu-BASIC, 1 file; disk 2 N88-BASIC, 2 files\n");
    const RunResult text = RunInfo({"--files", path}, m_dir.Path().string());
    EXPECT_NE(Text(text.out).find("disk 1: file system: none recognised\n"), std::string::npos);
}

TEST_F(InfoFiles, CheckSaysTheFileSystemsFindings) {
    d88w::LogicalDisk disk = d88w::HuBasicDisk({Spec("LOOP", 0x04, {4, 5}, 5000)});
    // Byte 5 of this sector is cluster 5's link, so the chain runs 4, 5, 4. The change must
    // precede ToDisk, which lays out the image from this disk.
    disk.PutByte(d88w::kHuBasicFatSector, 5, 4); // 5 leads back to 4
    const std::string path = Write(d88w::WriteImage({d88w::ToDisk(disk)}));
    const RunResult plain = RunInfo({"--files", path}, m_dir.Path().string());
    // Damage alone leaves the status at 0; only with --check does it add the anomaly bit, 2.
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(Text(plain.out).find("\"LOOP\" 5000 bytes, ASCII, damaged (--check says how)"),
              std::string::npos)
        << Text(plain.out);
    const RunResult checked = RunInfo({"--check", "--files", path}, m_dir.Path().string());
    EXPECT_EQ(checked.status, 2);
    EXPECT_NE(Text(checked.out).find("Hu-BASIC: file LOOP: its chain loops back to cluster 4"),
              std::string::npos)
        << Text(checked.out);
    const RunResult json = RunInfo({"--json", "--check", "--files", path}, m_dir.Path().string());
    EXPECT_EQ(json.status, 2);
    const nlohmann::json doc = nlohmann::json::parse(Text(json.out));
    EXPECT_EQ(doc["disks"][0]["file_system"]["findings"][0]["kind"], "chain-loop");
    EXPECT_EQ(doc["disks"][0]["file_system"]["files"][0]["damaged"], true);
}
