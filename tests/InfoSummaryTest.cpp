// d88info --summary, line by line: what each disk is (media type and size), a Disk A cut in full
// only from sound sectors, a disk of another system told from a damaged one, where d88cut's walk
// ends; and the same facts as one JSON object an image.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

using namespace testsupport;
using d88w::Disk;
using nlohmann::json;

namespace {

// A sound disk of another system, as its own machine formats it: `cylinders` x 2 heads x
// `sectors` sectors of 128 << n bytes, numbered from 1.
Disk SystemDisk(int cylinders, int sectors, std::uint8_t n, std::uint8_t mediaType) {
    Disk disk;
    disk.mediaType = mediaType;
    for (int track = 0; track < 2 * cylinders; ++track) {
        d88w::Track& stored = disk.tracks[track].emplace();
        for (int r = 1; r <= sectors; ++r) {
            d88w::Sector sector;
            sector.c = static_cast<std::uint8_t>(track / 2);
            sector.h = static_cast<std::uint8_t>(track % 2);
            sector.r = static_cast<std::uint8_t>(r);
            sector.n = n;
            sector.data = d88w::PatternData(track, r, std::size_t{128} << n);
            stored.sectors.push_back(sector);
        }
    }
    return disk;
}

// A PC-98 2HD disk: 77 cylinders, 8 sectors of 1024 bytes. Its track 79 holds R 1 to 8 of N 3.
Disk Pc98Disk() {
    return SystemDisk(77, 8, 3, 0x20);
}

// An MSX 2DD disk: 80 cylinders, 9 sectors of 512 bytes.
Disk MsxDisk() {
    return SystemDisk(80, 9, 2, 0x10);
}

std::string Size(const Disk& disk) {
    return Grouped(d88w::WriteDisk(disk).size()) + " bytes";
}

struct SummaryCase {
    const char* what;
    std::function<std::vector<Disk>()> disks;
    // The line after "PATH: ", from the disks.
    std::function<std::string(const std::vector<Disk>&)> line;
    int status;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.what;
}

class InfoSummary : public ::testing::TestWithParam<SummaryCase> {
protected:
    std::string Cwd() const { return m_work.Path().string(); }
    ScratchDir m_dir;
    ScratchDir m_work;
};

// Every form of the line the docs show, each from an image the writer makes.
TEST_P(InfoSummary, SaysWhatEachDiskIs) {
    const std::vector<Disk> disks = GetParam().disks();
    const std::string path = m_dir.Write("image.d88", d88w::WriteImage(disks));
    const RunResult info = RunInfo({"-s", path}, Cwd());
    EXPECT_EQ(info.status, GetParam().status);
    EXPECT_EQ(path + ": " + GetParam().line(disks) + "\n", Text(info.out));
    EXPECT_TRUE(info.err.empty()) << Text(info.err);
    // The JSON object carries the same line, and the same status.
    const RunResult object = RunInfo({"-s", "--json", path}, Cwd());
    EXPECT_EQ(object.status, GetParam().status);
    const json parsed = json::parse(Text(object.out));
    EXPECT_EQ(parsed["summary"], GetParam().line(disks));
    EXPECT_EQ(parsed["disks"].size(), disks.size());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InfoSummary,
    ::testing::Values(
        SummaryCase{"whole set",
                    [] {
                        return std::vector<Disk>{d88w::SetDisk('A'), d88w::SetDisk('B'),
                                                 d88w::SetDisk('C')};
                    },
                    [](const std::vector<Disk>&) {
                        return std::string("D88 image, 3 disks (2D, 348,848 bytes each): Disk A "
                                           "(disk 0), Disk B (disk 1), Disk C (disk 2); Disk A "
                                           "cut in full");
                    },
                    0},
        // d88cut copies DRIVER whole, but one of its sectors the drive could not trust.
        SummaryCase{"data CRC error in DRIVER",
                    [] {
                        Disk a = d88w::SetDisk('A');
                        d88w::FindSector(a, 72, 9)->status = 0xB0;
                        return std::vector<Disk>{a, d88w::SetDisk('B'), d88w::SetDisk('C')};
                    },
                    [](const std::vector<Disk>&) {
                        return std::string("D88 image, 3 disks (2D, 348,848 bytes each): Disk A "
                                           "(disk 0), Disk B (disk 1), Disk C (disk 2); Disk A "
                                           "not cut in full: DRIVER cut, 1 sector marked data "
                                           "CRC error (track 72 R 9)");
                    },
                    4},
        // Sectors by mark, in the order met; a short file says both.
        SummaryCase{"marks of several kinds",
                    [] {
                        Disk a = d88w::CompactSetDisk('A');
                        d88w::FindSector(a, 73, 4)->deleted = 0x10;
                        d88w::FindSector(a, 73, 6)->status = 0xA0;
                        d88w::FindSector(a, 73, 7)->deleted = 0x10;
                        d88w::FindSector(a, 74, 12)->status = 0xB0;
                        d88w::FindSector(a, 74, 12)->deleted = 0x10;
                        d88w::RemoveSector(a, 74, 15);
                        return std::vector<Disk>{a};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 1 disk (2D, " + Size(d[0]) +
                               "): Disk A (disk 0); Disk A not cut in full: MUS00 cut, 2 sectors "
                               "marked deleted (track 73 R 4, track 73 R 7), 1 sector marked ID "
                               "CRC error (track 73 R 6), MUS02 only 768 of 1536 bytes readable, "
                               "1 sector marked data CRC error and deleted (track 74 R 12)";
                    },
                    4},
        // A size other than 128 << N is no mark: 512 bytes under N 1 are read whole.
        SummaryCase{"a sector stored longer",
                    [] {
                        Disk a = d88w::CompactSetDisk('A');
                        d88w::FindSector(a, 72, 9)->data.resize(512);
                        return std::vector<Disk>{a};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 1 disk (2D, " + Size(d[0]) +
                               "): Disk A (disk 0); Disk A cut in full";
                    },
                    0},
        // Sound disks of other systems: no identification sector, which is no damage.
        SummaryCase{"PC-98 2HD disk", [] { return std::vector<Disk>{Pc98Disk()}; },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 1 disk (2HD, " + Size(d[0]) +
                               "), no disk of the set; d88cut's walk ends at disk 0 (no "
                               "identification sector)";
                    },
                    0},
        SummaryCase{"MSX 2DD disk", [] { return std::vector<Disk>{MsxDisk()}; },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 1 disk (2DD, " + Size(d[0]) +
                               "), no disk of the set; d88cut's walk ends at disk 0 (no "
                               "identification sector)";
                    },
                    0},
        // Disks of different kinds are each given; the walk's end comes after the verdicts, and
        // the Disk B it never reaches is not named.
        SummaryCase{"a walk end with a verdict",
                    [] {
                        return std::vector<Disk>{d88w::CompactSetDisk('A'), MsxDisk(),
                                                 d88w::CompactSetDisk('B')};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 3 disks (disk 0: 2D, " + Size(d[0]) + "; disk 1: 2DD, " +
                               Size(d[1]) + "; disk 2: 2D, " + Size(d[2]) +
                               "): Disk A (disk 0); Disk A cut in full; d88cut's walk ends at "
                               "disk 1 (no identification sector)";
                    },
                    0},
        // One media type, two sizes: each disk is given.
        SummaryCase{"disks of one type and two sizes",
                    [] {
                        return std::vector<Disk>{d88w::CompactSetDisk('A'), d88w::SetDisk('B')};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 2 disks (disk 0: 2D, " + Size(d[0]) +
                               "; disk 1: 2D, 348,848 bytes): Disk A (disk 0), Disk B (disk 1); "
                               "Disk A cut in full";
                    },
                    0},
        // Several Disks A: each verdict names its disk.
        SummaryCase{"several Disks A",
                    [] {
                        Disk second = d88w::CompactSetDisk('A');
                        d88w::FindSector(second, 74, 7)->status = 0xB0;
                        return std::vector<Disk>{d88w::CompactSetDisk('A'), second};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 2 disks (2D, " + Size(d[0]) +
                               " each): Disk A (disk 0), Disk A (disk 1); Disk A (disk 0) cut in "
                               "full; Disk A (disk 1) not cut in full: MUS01 cut, 1 sector marked "
                               "data CRC error (track 74 R 7)";
                    },
                    4},
        // Read and recognised, but marked: said, and not a file of Disk A.
        SummaryCase{"identification sector marked bad",
                    [] {
                        Disk a = d88w::CompactSetDisk('A');
                        d88w::FindSector(a, 79, 16)->status = 0xB0;
                        return std::vector<Disk>{a};
                    },
                    [](const std::vector<Disk>& d) {
                        return "D88 image, 1 disk (2D, " + Size(d[0]) +
                               "): Disk A (disk 0); disk 0's identification sector marked data "
                               "CRC error; Disk A cut in full";
                    },
                    0},
        SummaryCase{"no disk of the set, unknown media type",
                    [] {
                        Disk plain = d88w::FormattedDisk(40, 16);
                        plain.mediaType = 0x07;
                        return std::vector<Disk>{plain};
                    },
                    [](const std::vector<Disk>&) {
                        return std::string("D88 image, 1 disk (media type 0x07, 348,848 bytes), "
                                           "no disk of the set");
                    },
                    0}),
    [](const auto& info) { return CaseName(info.param.what); });

class InfoSummaryJson : public ::testing::Test {
protected:
    std::string Cwd() const { return m_work.Path().string(); }
    ScratchDir m_dir;
    ScratchDir m_work;
};

std::vector<json> JsonLines(const Bytes& out) {
    std::vector<json> objects;
    std::istringstream in(Text(out));
    for (std::string line; std::getline(in, line);) {
        objects.push_back(json::parse(line));
    }
    return objects;
}

// One compact object an image, in the order given, an image that cannot be opened included, and
// nothing else in the stream: no count line.
TEST_F(InfoSummaryJson, OneObjectAnImage) {
    Disk a = d88w::SetDisk('A');
    d88w::FindSector(a, 72, 9)->status = 0xB0;
    Disk b = d88w::SetDisk('B');
    b.writeProtect = 0x10;
    const std::string set = m_dir.Write("set.d88", d88w::WriteImage({a, b, d88w::SetDisk('C')}));
    const std::string pc98 = m_dir.Write("pc98.d88", d88w::WriteImage({Pc98Disk()}));
    const std::string missing = (m_dir.Path() / "missing.d88").string();
    const std::string png = m_dir.Write("cover.png", Bytes(100, 0x89));
    const RunResult info = RunInfo({"-s", "--json", "--check", set, pc98, missing, png}, Cwd());
    // Every bit: the image not opened, the anomaly, DRIVER's marked sector, the picture.
    EXPECT_EQ(info.status, 1 | 2 | 4 | 8);
    EXPECT_EQ("d88info: cannot open '" + missing + "': No such file or directory\n",
              Text(info.err));
    const std::vector<json> objects = JsonLines(info.out);
    ASSERT_EQ(objects.size(), 4u) << Text(info.out);

    const json& first = objects[0];
    EXPECT_EQ(first["image"], set);
    EXPECT_EQ(first["disk_count"], 3);
    EXPECT_EQ(first["disks"][0]["media"], "2D");
    EXPECT_EQ(first["disks"][0]["size"], 348848);
    EXPECT_EQ(first["disks"][0]["verdict"], "disk-a");
    EXPECT_EQ(first["disks"][0]["cut_in_full"], false);
    EXPECT_EQ(first["disks"][0]["not_cut_in_full"], json::array({"DRIVER"}));
    EXPECT_EQ(first["disks"][0]["write_protected"], false);
    EXPECT_EQ(first["disks"][1]["write_protect"], 0x10);
    EXPECT_EQ(first["disks"][1]["write_protected"], true);
    EXPECT_EQ(first["disks"][1]["cut_in_full"], nullptr);
    EXPECT_EQ(first["walk_ends_at"], nullptr);
    EXPECT_EQ(first["check"]["anomalies"], 1);

    const json& second = objects[1];
    EXPECT_EQ(second["disks"][0]["media"], "2HD");
    EXPECT_EQ(second["disks"][0]["id_sector"], "none");
    EXPECT_EQ(second["disks"][0]["verdict"], "id-unreadable");
    EXPECT_EQ(second["walk_ends_at"], 0);
    EXPECT_EQ(second["cannot"], nullptr);

    const json& third = objects[2];
    EXPECT_EQ(third["image"], missing);
    EXPECT_EQ(third["summary"], "cannot open: No such file or directory");
    EXPECT_EQ(third["cannot"]["what"], "open");
    EXPECT_EQ(third["cannot"]["reason"], "No such file or directory");
    EXPECT_EQ(third["disks"], json::array());

    const json& fourth = objects[3];
    EXPECT_EQ(fourth["not_a_d88_image"]["reasons"][0]["test"], "too-short");
    EXPECT_EQ(fourth["disk_count"], nullptr);
    EXPECT_EQ(fourth["disks"], json::array());
}

// The full report shows the write-protect byte, and says what a file cut from a marked sector
// is; the JSON report says it per file.
TEST_F(InfoSummaryJson, ReportSaysWriteProtectAndCutInFull) {
    Disk a = d88w::CompactSetDisk('A');
    a.writeProtect = 0x10;
    d88w::FindSector(a, 72, 9)->status = 0xB0;
    const std::string path = m_dir.Write("a.d88", d88w::WriteImage({a}));
    const RunResult text = RunInfo({path}, Cwd());
    EXPECT_EQ(text.status, 4);
    const std::string out = Text(text.out);
    for (const char* line :
         {"\ndisk 0: media type 0x00 2D\ndisk 0: write protect 0x10 on\n",
          "\ndisk 0: d88cut: DRIVER: cut, 3328 bytes, but 1 sector marked data CRC error (track "
          "72 R 9)\n",
          "\ndisk 0: d88cut: MUS00: cut, 4608 bytes\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    }
    const RunResult doc = RunInfo({"--json", path}, Cwd());
    const json parsed = json::parse(Text(doc.out));
    EXPECT_EQ(parsed["disks"][0]["write_protect"], 0x10);
    EXPECT_EQ(parsed["disks"][0]["write_protected"], true);
    EXPECT_EQ(parsed["disks"][0]["d88cut"]["files"][0]["cut_in_full"], false);
    EXPECT_EQ(parsed["disks"][0]["d88cut"]["files"][0]["flags"][0]["marked_bad"], true);
    EXPECT_EQ(parsed["disks"][0]["d88cut"]["files"][1]["cut_in_full"], true);

    // d88cut still cuts DRIVER, byte for byte: the verdict is d88info's, not a change to d88cut.
    const RunResult cut = RunTool({path}, Cwd());
    EXPECT_EQ(cut.status, 0);
    EXPECT_TRUE(
        BytesEqual(d88w::ExpectedRun(a, 72, 5, 3328), ReadFileBytes(m_work.Path() / "DRIVER")));
}

} // namespace
