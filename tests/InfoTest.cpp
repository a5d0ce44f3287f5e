// d88info run as a user runs it, on built fixtures and on the real samples, and checked against
// what d88cut does with the same image.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

using namespace testsupport;
using d88w::Disk;
using d88w::RemoveSector;
namespace fs = std::filesystem;

namespace {

std::string DiskLines(int index, std::size_t offset, const Disk& disk, const char* media,
                      const char* name, int tracks, const char* writeProtect = "0x00 off") {
    const std::string prefix = "disk " + std::to_string(index) + ": ";
    return prefix + "offset " + std::to_string(offset) + "\n" + prefix + "size " +
           std::to_string(d88w::WriteDisk(disk).size()) + "\n" + prefix + "media type " + media +
           "\n" + prefix + "write protect " + writeProtect + "\n" + prefix + "name " + name + "\n" +
           prefix + "tracks present " + std::to_string(tracks) + "\n";
}

class InfoTest : public ::testing::Test {
protected:
    std::string Write(const std::vector<Disk>& disks) {
        return m_images.Write("image.d88", d88w::WriteImage(disks));
    }
    ScratchDir m_images;
    ScratchDir m_work;
};

} // namespace

TEST_F(InfoTest, ReportsEveryDiskAndAgreesWithD88cut) {
    Disk diskA = d88w::SetDisk('A');
    diskA.tracks[72].reset();   // DRIVER: first sector unreadable
    RemoveSector(diskA, 74, 2); // MUS00 breaks off after 3584 bytes
    Disk odd = d88w::SetDisk('B');
    odd.tracks[79]->sectors[15].data[1] = 'D';
    odd.name = std::string("ODD\x01\"\\\xE5", 7);
    Disk diskC = d88w::SetDisk('C');
    diskC.mediaType = 0x20;
    diskC.writeProtect = 0x10; // games check it
    Disk broken = d88w::SetDisk('B');
    broken.tracks[79].reset();
    broken.mediaType = 0x07;
    broken.writeProtect = 0x01; // a value the format does not name
    const std::vector<Disk> disks = {diskA,  d88w::SetDisk('B'), odd, diskC,
                                     broken, d88w::SetDisk('B')};
    const std::string image = Write(disks);

    std::vector<std::size_t> offsets{0};
    for (const Disk& disk : disks) {
        offsets.push_back(offsets.back() + d88w::WriteDisk(disk).size());
    }
    const std::string expected =
        "image: " + image + "\ndisks: 6\n" +
        DiskLines(0, offsets[0], diskA, "0x00 2D", "\"SET DISK A\"", 79) +
        "disk 0: d88cut: Disk A\n"
        "disk 0: d88cut: DRIVER: not cut, first sector unreadable (track 72 C 36 H 0 R 5)\n"
        "disk 0: d88cut: MUS00: not cut, only 3584 of 4608 bytes readable\n"
        "disk 0: d88cut: MUS01: cut, 1536 bytes\n"
        "disk 0: d88cut: MUS02: cut, 1536 bytes\n" +
        DiskLines(1, offsets[1], disks[1], "0x00 2D", "\"SET DISK B\"", 80) +
        "disk 1: d88cut: Disk B\n" +
        DiskLines(2, offsets[2], odd, "0x00 2D", "\"ODD\\x01\\\"\\\\\\xE5\"", 80) +
        "disk 2: d88cut: no known signature (sector begins 44 44)\n" +
        DiskLines(3, offsets[3], diskC, "0x20 2HD", "\"SET DISK C\"", 80, "0x10 on") +
        "disk 3: d88cut: Disk C\n" +
        DiskLines(4, offsets[4], broken, "0x07", "\"SET DISK B\"", 79, "0x01") +
        "disk 4: d88cut: identification sector unreadable (track 79 absent): the walk ends "
        "here\n" +
        DiskLines(5, offsets[5], disks[5], "0x00 2D", "\"SET DISK B\"", 80) +
        "disk 5: d88cut: not reached, its walk ends at disk 4\n";

    // Disk A found, two of its files not cut in full: the status says so.
    const RunResult info = RunInfo({image}, m_work.Path().string());
    EXPECT_EQ(info.status, 4);
    EXPECT_EQ(expected, Text(info.out));
    EXPECT_TRUE(info.err.empty()) << Text(info.err);

    // The summary line and the check say why in the report's words.
    const RunResult summary = RunInfo({"-s", "--check", image}, m_work.Path().string());
    EXPECT_NE(Text(summary.out)
                  .find("; Disk A not cut in full: DRIVER first sector unreadable (track 72 C 36 H "
                        "0 R 5), MUS00 only 3584 of 4608 bytes readable;"),
              std::string::npos)
        << Text(summary.out);
    const RunResult checked = RunInfo({"--check", image}, m_work.Path().string());
    for (const char* line :
         {"check: anomaly: disk 0: Disk A file DRIVER not cut in full: first sector unreadable "
          "(track 72 C 36 H 0 R 5)\n",
          "check: anomaly: disk 0: Disk A file MUS00 not cut in full: only 3584 of 4608 bytes "
          "readable\n"}) {
        EXPECT_NE(Text(checked.out).find(line), std::string::npos) << line << Text(checked.out);
    }

    // d88cut does what the report says: A, B and C recognised, MUS01 and MUS02 cut, the rest not.
    const RunResult cut = RunTool({image}, m_work.Path().string());
    const std::string out = Text(cut.out);
    for (const char* line : {"Disk A", "cutting ... MUS00", "cutting ... MUS01",
                             "cutting ... MUS02", "Disk B", "Disk C"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(out.find("DRIVER"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_work.Path() / "DRIVER"));
    EXPECT_FALSE(fs::exists(m_work.Path() / "MUS00"));
    EXPECT_TRUE(fs::exists(m_work.Path() / "MUS01"));
    EXPECT_TRUE(fs::exists(m_work.Path() / "MUS02"));
}

namespace {

struct IdCase {
    const char* what;
    void (*damage)(Disk&);
    std::size_t cut; // bytes cut off the image's end (its last sector is track 79's R 16)
    const char* reason;
    const char* key;     // the JSON document's id_failure
    const char* summary; // what the summary says in "d88cut's walk ends at disk 0 (...)"
    const char* state;   // the JSON document's id_sector: none or damaged
};

D88CUT_PRINTS_AS_WHAT(IdCase)

using IdFailure = CaseTable<InfoTest, IdCase>;

} // namespace

TEST_P(IdFailure, SaysWhyTheWalkEnds) {
    Disk disk = d88w::CompactSetDisk('A');
    GetParam().damage(disk);
    Bytes bytes = d88w::WriteImage({disk});
    const std::size_t stated = bytes.size();
    bytes.resize(bytes.size() - GetParam().cut);
    const std::string image = m_images.Write("image.d88", bytes);
    const RunResult info = RunInfo({image}, m_work.Path().string());
    EXPECT_EQ(info.status, 0);
    const std::string line = std::string("disk 0: d88cut: identification sector unreadable (") +
                             GetParam().reason + "): the walk ends here\n";
    EXPECT_NE(Text(info.out).find(line), std::string::npos) << Text(info.out);
    const RunResult json = RunInfo({"--json", image}, m_work.Path().string());
    const nlohmann::json doc = nlohmann::json::parse(Text(json.out));
    EXPECT_EQ(doc["disks"][0]["d88cut"]["id_failure"], GetParam().key) << doc.dump();
    EXPECT_EQ(doc["disks"][0]["d88cut"]["id_sector"], GetParam().state) << doc.dump();
    // The summary tells a disk with no identification sector, as a disk of another system is,
    // from one whose sector is damaged.
    const RunResult summary = RunInfo({"-s", image}, m_work.Path().string());
    EXPECT_EQ(summary.status, 0);
    EXPECT_EQ(image + ": D88 image, 1 disk (2D, " + Grouped(stated) +
                  " bytes), no disk of the set; d88cut's walk ends at disk 0 (" +
                  GetParam().summary + ")\n",
              Text(summary.out));
    const RunResult oneObject = RunInfo({"-s", "--json", image}, m_work.Path().string());
    const nlohmann::json object = nlohmann::json::parse(Text(oneObject.out));
    EXPECT_EQ(object["disks"][0]["id_sector"], GetParam().state) << object.dump();
    EXPECT_EQ(object["walk_ends_at"], 0) << object.dump();
}

INSTANTIATE_TEST_SUITE_P(
    InfoTest, IdFailure,
    ::testing::Values(
        IdCase{"track absent", [](Disk& d) { d.tracks[79].reset(); }, 0, "track 79 absent",
               "track-absent", "no identification sector", "none"},
        IdCase{"no such sector", [](Disk& d) { RemoveSector(d, 79, 16); }, 0,
               "no sector C 39 H 1 R 16 N 1 in track 79", "no-such-sector",
               "no identification sector", "none"},
        IdCase{"too few bytes", [](Disk& d) { d.tracks[79]->sectors[15].data.resize(128); }, 0,
               "only 128 of 256 bytes stored", "too-few-bytes",
               "identification sector damaged: only 128 of 256 bytes stored", "damaged"},
        IdCase{"no data stored", [](Disk& d) { d.tracks[79]->sectors[15].data.clear(); }, 0,
               "only 0 of 256 bytes stored", "too-few-bytes",
               "identification sector damaged: only 0 of 256 bytes stored", "damaged"},
        // The sector is there, and its header flagged; the file ends 150 bytes into its data.
        IdCase{"data cut off by the end of the file",
               [](Disk& d) { d.tracks[79]->sectors[15].data.resize(200); }, 50,
               "sector C 39 H 1 R 16 N 1 cut off by the end of the file", "data-cut-off",
               "identification sector damaged: sector C 39 H 1 R 16 N 1 cut off by the end of the "
               "file",
               "damaged"},
        // The image cut short 8 bytes into track 79's first sector header: the track table has
        // the track, so it is not absent, as the check says.
        IdCase{"track cut off by the end of the file", [](Disk&) {}, 16 * (16 + 256) - 8,
               "track 79's first sector header cut off by the end of the file", "track-cut-off",
               "identification sector damaged: track 79's first sector header cut off by the end "
               "of the file",
               "damaged"},
        // Cut short inside the track, 100 bytes into R 8's data: the headers before it are read.
        IdCase{"track cut off after 8 sectors", [](Disk&) {}, 8 * (16 + 256) + 100,
               "track 79 cut off by the end of the file after 8 sectors", "track-cut-off",
               "identification sector damaged: track 79 cut off by the end of the file after 8 "
               "sectors",
               "damaged"},
        // A lookup ends at a header whose sector count is 0, which it never matches.
        IdCase{"a count of 0 before it", [](Disk& d) { d.tracks[79]->sectors[0].count = 0; }, 0,
               "no sector C 39 H 1 R 16 N 1 in track 79", "no-such-sector",
               "no identification sector", "none"}),
    NamedByWhat());

// A lookup ends at a count of 0; a listing, --tracks and the check alike, goes on past it. The one
// report says both.
TEST_F(InfoTest, ALookupEndsAtACountOf0AndAListingGoesOn) {
    Disk disk = d88w::CompactSetDisk('A');
    disk.tracks[79]->sectors[0].count = 0;
    const RunResult info = RunInfo({"--tracks", "--check", Write({disk})}, m_work.Path().string());
    EXPECT_EQ(info.status, 2);
    const std::string out = Text(info.out);
    for (const char* line :
         {"\ndisk 0: d88cut: identification sector unreadable (no sector C 39 H 1 R 16 N 1 in "
          "track 79): the walk ends here\n",
          "\ndisk 0: track 79: 16 sectors: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
          "\ncheck: anomaly: disk 0: track 79: sector 0 (R 1): sector count 0: the reader finds no "
          "sector in this track\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    }
}

// A sector whose stated data size runs past the end of the file is found, and read, when the
// bytes asked for are in the file: d88cut asks for 256 of the identification sector.
TEST_F(InfoTest, ASectorCutByTheFileEndDeliversTheBytesInTheFile) {
    Disk disk = d88w::CompactSetDisk('A');
    disk.tracks[79]->sectors[15].data.resize(300);
    Bytes bytes = d88w::WriteImage({disk});
    bytes.resize(bytes.size() - 40); // 260 of its 300 bytes in the file
    const std::string image = m_images.Write("image.d88", bytes);
    const RunResult info = RunInfo({"--check", image}, m_work.Path().string());
    EXPECT_EQ(info.status, 2);
    const std::string out = Text(info.out);
    for (const char* line :
         {"\ndisk 0: d88cut: Disk A\n",
          "\ncheck: anomaly: disk 0: track 79: sector 15 (R 16): data size 300 where N 1 means "
          "256\n",
          "\ncheck: anomaly: disk 0: track 79: sector 15 (R 16): data cut off by the end of the "
          "file\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    }
    const RunResult cut = RunTool({image}, m_work.Path().string());
    EXPECT_NE(Text(cut.out).find("Disk A"), std::string::npos) << Text(cut.out);
}

// Devices and /proc files whose length by seeking is 0 while their reads go on: the judgement and
// the check measure the file by reading, as the reader finds its end, so the report and the
// check agree, as for the same bytes in a regular file.
TEST_F(InfoTest, AFileIsAsLongAsItsReadsGo) {
    const std::string cwd = m_work.Path().string();
    const auto lines = [](const Bytes& out) {
        std::vector<std::string> all;
        std::string text = Text(out);
        for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            all.push_back(text.substr(at, end - at));
        }
        return all;
    };
    const RunResult zero = RunInfo({"--check", "/dev/zero"}, cwd);
    const RunResult file = RunInfo({"--check", m_images.Write("zeros", Bytes(4096, 0))}, cwd);
    EXPECT_EQ(zero.status, 10);
    EXPECT_EQ(file.status, 10);
    std::vector<std::string> device = lines(zero.out);
    std::vector<std::string> regular = lines(file.out);
    ASSERT_GE(device.size(), 3u) << Text(zero.out);
    ASSERT_EQ(device.size(), regular.size()) << Text(zero.out);
    // Every line but the path and the file's length in the reasons is the regular file's.
    EXPECT_EQ(regular[1], "not a D88 image: disk size 0 in a file of 4096 bytes; no track in a "
                          "disk of 0 bytes");
    EXPECT_EQ(device[1], "not a D88 image: disk size 0 in a file of " +
                             std::to_string(std::int64_t{1} << 40) +
                             " bytes; no track in a disk of 0 bytes");
    for (std::size_t i = 2; i < device.size(); ++i) {
        const std::string check = "check: anomaly: image: ";
        if (regular[i].rfind(check + regular[1], 0) == 0) {
            EXPECT_EQ(device[i], check + device[1]);
        } else {
            EXPECT_EQ(device[i], regular[i]);
        }
    }

    // Its length by seeking is 0, its reads give some 1.5 KB.
    const RunResult status = RunInfo({"--check", "--json", "/proc/self/status"}, cwd);
    EXPECT_EQ(status.status, 10);
    const nlohmann::json doc = nlohmann::json::parse(Text(status.out));
    EXPECT_TRUE(doc["disks"][0]["header_read"].get<bool>()) << doc.dump();
    EXPECT_TRUE(doc["not_a_d88_image"].is_object()) << doc.dump();
    for (const nlohmann::json& finding : doc["check"]["findings"]) {
        EXPECT_NE(finding["kind"], "disk-header") << doc.dump();
    }
    const RunResult text = RunInfo({"/proc/self/status"}, cwd);
    EXPECT_NE(Text(text.out).find("\nnot a D88 image: "), std::string::npos) << Text(text.out);

    // Every read fails: the file cannot be read, which is not an empty file (InfoUnreadable
    // holds every form of the report to it).
    const RunResult memory = RunInfo({"--check", "/proc/self/mem"}, cwd);
    EXPECT_EQ(memory.status, 1);
    EXPECT_EQ(Text(memory.out), "");
    EXPECT_EQ(Text(memory.err), "d88info: cannot read '/proc/self/mem': Input/output error\n");
}

// A report lists at most 65,536 sector records, whatever the image holds: the track where the
// limit is met says its listing is cut, and so does every track after it, with no IDs.
TEST_F(InfoTest, TrackListingIsBoundedByTheReport) {
    constexpr int kPerTrack = 250;
    Disk disk;
    for (int track = 0; track < 164; ++track) {
        std::vector<d88w::Sector> sectors;
        for (int r = 0; r < kPerTrack; ++r) {
            sectors.push_back(MakeSector(track, r, 0));
        }
        disk.tracks[track] = d88w::Track{sectors};
    }
    // Two disks of 41,000 records each: the limit falls in the second disk's track 98, after 36
    // of its records (65,536 = 41,000 + 98 * 250 + 36).
    const std::string image = m_images.Write("many.d88", d88w::WriteImage({disk, disk}));
    const RunResult text = RunInfo({"--tracks", image}, m_work.Path().string());
    ASSERT_EQ(text.status, 0) << Text(text.err);
    const std::string out = Text(text.out);
    long listed = 0;
    int cutTracks = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t track = line.find(": track ");
        const std::size_t count = line.find(": ", track + 8);
        if (line.rfind("disk ", 0) != 0 || track == std::string::npos ||
            line.find(" sectors:") == std::string::npos || count == std::string::npos) {
            continue;
        }
        const bool more = line.compare(count + 2, 10, "more than ") == 0;
        listed += std::stol(line.substr(count + 2 + (more ? 10 : 0)));
        cutTracks += line.find(" (listing cut after ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(listed, 65536);
    EXPECT_EQ(cutTracks, 164 - 98);
    EXPECT_NE(out.find("disk 1: track 98: more than 36 sectors: 0 1 2 "), std::string::npos);
    EXPECT_NE(out.find(" 35 (listing cut after 36: a report lists at most 65536 sectors)\ndisk 1: "
                       "track 99: more than 0 sectors: (listing cut after 0: a report lists at "
                       "most 65536 sectors)\n"),
              std::string::npos);
    // JSON lists the same, each of those tracks cut.
    const RunResult json = RunInfo({"--tracks", "--json", image}, m_work.Path().string());
    const std::string document = Text(json.out);
    std::size_t cutInJson = 0;
    for (std::size_t at = document.find("\"cut\": true"); at != std::string::npos;
         at = document.find("\"cut\": true", at + 1)) {
        ++cutInJson;
    }
    EXPECT_EQ(cutInJson, static_cast<std::size_t>(164 - 98));
}

TEST_F(InfoTest, TracksListStoredIdsWithUnexpectedValues) {
    Disk disk;
    disk.tracks[3] = d88w::Track{};
    auto& sectors = disk.tracks[3]->sectors;
    for (int r = 1; r <= 4; ++r) {
        sectors.push_back(MakeSector(3, r, 256));
    }
    sectors[1].c = 9;
    sectors[2].h = 0;
    sectors[3].n = 2;
    sectors[3].c = 0;
    disk.tracks[8] = d88w::Track{{sectors[0]}};
    // As many sectors as a track's listing shows at most: listed in full, not cut.
    disk.tracks[9] = d88w::Track{};
    std::string full = "disk 0: track 9: 256 sectors:";
    for (int r = 1; r <= 256; ++r) {
        disk.tracks[9]->sectors.push_back(MakeSector(9, r, 256));
        full += " " + std::to_string(r % 256);
    }
    const RunResult info = RunInfo({"--tracks", Write({disk})}, m_work.Path().string());
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(Text(info.out).find("disk 0: tracks:\n"
                                  "disk 0: track 3: 4 sectors: 1 2(C 9) 3(H 0) 4(C 0 N 2)\n"
                                  "disk 0: track 8: 1 sector: 1(C 1 H 1)\n" +
                                  full + "\n"),
              std::string::npos)
        << Text(info.out);
}

// A PC-98 2HD disk stores 8 sectors of 1024 bytes (N 3) a track: its line says the track's N
// once, and a sector is marked only where its N differs from the track's own, the N most of its
// sectors have (of two in equal number, the one met first).
TEST_F(InfoTest, TracksMarkNWhereItDiffersFromTheTracksOwn) {
    Disk disk;
    disk.mediaType = 0x20;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = d88w::Track{};
        for (int r = 1; r <= 8; ++r) {
            disk.tracks[track]->sectors.push_back(MakeSector(track, r, 1024, 3));
        }
    }
    disk.tracks[2]->sectors[4] = MakeSector(2, 5, 512, 2);
    auto& mixed = disk.tracks[3]->sectors;
    mixed = {MakeSector(3, 1, 512, 2), MakeSector(3, 2, 512, 2), MakeSector(3, 3, 256),
             MakeSector(3, 4, 256)};
    const RunResult info = RunInfo({"--tracks", Write({disk})}, m_work.Path().string());
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(Text(info.out).find("disk 0: tracks:\n"
                                  "disk 0: track 0: 8 sectors of N 3: 1 2 3 4 5 6 7 8\n"
                                  "disk 0: track 1: 8 sectors of N 3: 1 2 3 4 5 6 7 8\n"
                                  "disk 0: track 2: 8 sectors of N 3: 1 2 3 4 5(N 2) 6 7 8\n"
                                  "disk 0: track 3: 4 sectors of N 2: 1 2 3(N 1) 4(N 1)\n"),
              std::string::npos)
        << Text(info.out);
}

// Tracks that start at one place or run into one another are listed once; each other one says
// where its records were listed.
TEST_F(InfoTest, TracksThatMeetAreListedOnce) {
    const RunResult info =
        RunInfo({"--tracks", Write({MeetingTracksDisk()})}, m_work.Path().string());
    EXPECT_EQ(info.status, 0);
    const std::string out = Text(info.out);
    const std::size_t at = out.find("disk 0: tracks:\n");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(kMeetingTracksLines, out.substr(at));
}

namespace {

constexpr char kUsage[] =
    "Usage: d88info [-s] [-r] [--files] [--tracks] [--check] [--json] [--] IMAGE...\n";

struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    bool onStdout;
    std::string text;   // what the stream must begin with
    int openFiles = -1; // RunOptions::openFiles
};

D88CUT_PRINTS_AS_WHAT(CommandCase)

using InfoCommandLine = CaseTable<InfoTest, CommandCase>;

} // namespace

TEST_P(InfoCommandLine, AnswersWithUsageOrError) {
    const CommandCase& c = GetParam();
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    options.openFiles = c.openFiles;
    const RunResult info = RunTool(c.args, m_work.Path().string(), options);
    EXPECT_EQ(info.status, c.status);
    const std::string shown = Text(c.onStdout ? info.out : info.err);
    const std::string other = Text(c.onStdout ? info.err : info.out);
    EXPECT_EQ(shown.rfind(c.text, 0), 0u) << shown;
    EXPECT_TRUE(other.empty()) << other;
}

INSTANTIATE_TEST_SUITE_P(
    InfoTest, InfoCommandLine,
    ::testing::Values(
        CommandCase{"no argument", {}, 1, false, kUsage},
        // Each image is reported in turn; one that cannot be opened is said, and the run goes
        // on.
        CommandCase{"two missing images",
                    {"a.d88", "b.d88"},
                    1,
                    false,
                    "d88info: cannot open 'a.d88': No such file or directory\n"
                    "d88info: cannot open 'b.d88': No such file or directory\n"},
        CommandCase{"unknown option",
                    {"--bogus", "a.d88"},
                    1,
                    false,
                    "d88info: unrecognized option '--bogus'\nTry 'd88info --help' for more "
                    "information.\n"},
        CommandCase{"summary with tracks",
                    {"-s", "--tracks", "a.d88"},
                    1,
                    false,
                    "d88info: --summary shows one line an image: no --tracks\n"},
        CommandCase{"help", {"--help"}, 0, true, kUsage},
        CommandCase{
            "version", {"--version", "a.d88"}, 0, true, "d88info (d88cut) " D88CUT_VERSION "\n"},
        CommandCase{"missing image",
                    {"/nonexistent/x.d88"},
                    1,
                    false,
                    "d88info: cannot open '/nonexistent/x.d88': No such file or directory\n"},
        // The reader's open file is the one the plausibility test and the check read too: one
        // descriptor is enough for all of it, and a file swapped meanwhile cannot make them
        // read two files.
        CommandCase{"one file open without the check",
                    {D88CUT_SAMPLES_DIR "/HuBASIC_Format_2D.d88"},
                    0,
                    true,
                    "image: " D88CUT_SAMPLES_DIR "/HuBASIC_Format_2D.d88\ndisks: 1\n",
                    1},
        CommandCase{"one file open with the check",
                    {"--check", D88CUT_SAMPLES_DIR "/HuBASIC_Format_2D.d88"},
                    0,
                    true,
                    "image: " D88CUT_SAMPLES_DIR "/HuBASIC_Format_2D.d88\ndisks: 1\n",
                    1}),
    NamedByWhat());

// --help ends with the status bits, one a line, as a script's author looks them up.
TEST_F(InfoTest, HelpEndsWithTheStatusBits) {
    const std::string help = Text(RunInfo({"--help"}, m_work.Path().string()).out);
    const std::string end = "  0 all well\n"
                            "  1 trouble: a wrong command line, an image or folder that cannot be "
                            "opened or read,\n"
                            "    output that failed, out of memory\n"
                            "  2 --check found an anomaly\n"
                            "  4 a file of Disk A not cut in full\n"
                            "  8 a file that is not a D88 image\n";
    ASSERT_GE(help.size(), end.size());
    EXPECT_EQ(help.substr(help.size() - end.size()), end) << help;
}

// Short options grouped and long ones, in any order, as the GNU tools take them.
TEST_F(InfoTest, OptionsAsPeopleTypeThem) {
    const fs::path dir = m_images.Path() / "disks";
    fs::create_directories(dir);
    m_images.Write("disks/set.d88",
                   d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')}));
    const std::string expected =
        Text(RunInfo({"-s", "-r", dir.string()}, m_work.Path().string()).out);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-sr", dir.string()},
                                                 {"-rs", dir.string()},
                                                 {"--summary", "--recursive", dir.string()},
                                                 {dir.string(), "-rs"}}) {
        const RunResult info = RunInfo(args, m_work.Path().string());
        EXPECT_EQ(info.status, 0) << args[0];
        EXPECT_EQ(Text(info.out), expected) << args[0];
    }
    EXPECT_NE(expected.find("total: 1 image:"), std::string::npos) << expected;
    // A summary as JSON is asked for as people would ask: no usage error.
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    EXPECT_EQ(RunTool({"-s", "--json", (dir / "set.d88").string()}, m_work.Path().string(), options)
                  .status,
              0);
    const RunResult wrong = RunInfo({"-sx", dir.string()}, m_work.Path().string());
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ("d88info: invalid option -- 'x'\nTry 'd88info --help' for more information.\n",
              Text(wrong.err));
}

// `--` ends the options, so that an image named like one is read; `-` alone is no image.
TEST_F(InfoTest, OptionsEndAtDoubleDash) {
    m_images.Write("-s",
                   d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')}));
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    const RunResult info = RunTool({"--", "-s"}, m_images.Path().string(), options);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(Text(info.out).rfind("image: -s\ndisks: 3\n", 0), 0u) << Text(info.out);
    // "-" is standard input (here /dev/null, empty), "./-s" the file named so.
    const RunResult dash = RunTool({"-s", "./-s", "-"}, m_images.Path().string(), options);
    EXPECT_EQ(Text(dash.out), "./-s: D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), "
                              "Disk B (disk 1), Disk C (disk 2); Disk A cut in full\n"
                              "-: not a D88 image: the file is empty\n"
                              "total: 2 images: 1 D88 image (1 with Disk A, 0 of them not cut in "
                              "full), 1 not D88 image, 0 not opened, 0 not followed, 0 not read\n");
}

TEST_F(InfoTest, RealSamples) {
    const fs::path dir = D88CUT_SAMPLES_DIR;
    const RunResult hu =
        RunInfo({(dir / "HuBASIC_Format_2D.d88").string()}, m_work.Path().string());
    EXPECT_EQ(hu.status, 0);
    const std::string huOut = Text(hu.out);
    for (const char* line :
         {"disks: 1\n", "disk 0: name \"by_github_ORYZAP\"\n", "disk 0: tracks present 80\n",
          "disk 0: d88cut: no known signature (sector begins E5 E5)\n"}) {
        EXPECT_NE(huOut.find(line), std::string::npos) << line << "\n" << huOut;
    }
    const RunResult cpm =
        RunInfo({"--tracks", (dir / "CPM_Format_2D_turboCPM_X1turbo.d88").string()},
                m_work.Path().string());
    const std::string cpmOut = Text(cpm.out);
    EXPECT_NE(cpmOut.find("\ndisk 0: track 3: 16 sectors: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                          "disk 0: track 4: 16 sectors: 1 14 11 8 5 2 15 12 9 6 3 16 13 10 7 4\n"),
              std::string::npos)
        << cpmOut;
    EXPECT_NE(cpmOut.find("\ndisk 0: track 79: 16 sectors:"), std::string::npos);
    EXPECT_EQ(cpmOut.find("\ndisk 0: track 80:"), std::string::npos);
}

namespace {

struct StdoutCase {
    const char* what;
    const char* option;
    const char* redirect; // applied by the shell that starts d88info
    int status;
    const char* err;
};

D88CUT_PRINTS_AS_WHAT(StdoutCase)

using InfoStdout = CaseTable<InfoTest, StdoutCase>;

} // namespace

// The report is the product: a standard output that takes none of it is an error, said once.
TEST_P(InfoStdout, WriteErrorsAreReported) {
    const StdoutCase& c = GetParam();
    // --tracks makes the report longer than any stdio buffer, so some writes fail before the
    // final flush; --check alone leaves all of it to that flush.
    const std::string image = Write({d88w::SetDisk('A')});
    RunOptions options;
    options.exe = "/bin/sh";
    options.hostProgram = true;
    std::vector<std::string> args = {"-c", std::string("exec \"$@\" ") + c.redirect, "sh"};
    for (const std::string& word : ToolCommand(D88INFO_EXE_PATH)) {
        args.push_back(word);
    }
    args.insert(args.end(), {c.option, image});
    const RunResult info = RunTool(args, m_work.Path().string(), options);
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(c.err, Text(info.err));
}

INSTANTIATE_TEST_SUITE_P(
    InfoTest, InfoStdout,
    ::testing::Values(
        StdoutCase{"regular file", "--tracks", ">/dev/null", 0, ""},
        StdoutCase{"full device", "--tracks", ">/dev/full", 1,
                   "d88info: cannot write standard output: No space left on device\n"},
        StdoutCase{"full device, short report", "--check", ">/dev/full", 1,
                   "d88info: cannot write standard output: No space left on device\n"},
        StdoutCase{"closed", "--tracks", ">&-", 1,
                   "d88info: cannot write standard output: Bad file descriptor\n"}),
    NamedByWhat());

// A file name can hold terminal escape sequences; they are shown, never sent. C2 9B is the
// UTF-8 form of CSI, which Shift_JIS would read as a half-width kana and a kanji's lead byte.
TEST_F(InfoTest, PathIsEscaped) {
    const std::string name = "a\x1B]0;x\x07\x1B[2J\xC2\x9BH.d88";
    const std::string shown = "a\\x1B]0;x\\x07\\x1B[2J\\xC2\\x9BH.d88";
    const std::string dir = m_images.Path().string() + "/";
    m_images.Write(name, d88w::WriteImage({}));
    const RunResult info = RunInfo({dir + name}, m_work.Path().string());
    EXPECT_EQ(info.status, 8);
    EXPECT_EQ("image: " + dir + shown + "\nnot a D88 image: the file is empty\n", Text(info.out));
    const RunResult missing = RunInfo({dir + "x" + name}, m_work.Path().string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ("d88info: cannot open '" + dir + "x" + shown + "': No such file or directory\n",
              Text(missing.err));
}

// A chain of empty headers with count 0 never ends a track: 164 tracks starting one header
// apart in it, and 63 more disks at one offset (size 0) reaching back into it, once made
// --tracks write gigabytes.
TEST_F(InfoTest, TracksOfAHostileChainAreBounded) {
    constexpr std::uint32_t kChain = 1u << 20;
    const Disk chain = ChainDisk(kChain / 16, 0);
    Disk repeated;
    repeated.diskSize = 0;
    const auto chainSize = static_cast<std::uint32_t>(d88w::kHeaderSize + kChain);
    for (int t = 0; t < d88w::kTrackCount; ++t) {
        repeated.trackOffsets[t] = *chain.trackOffsets[t] - chainSize; // negative, into disk 0
    }
    const std::string image = Write({chain, repeated});

    double seconds = 0;
    const RunResult info = RunInfoTimed({"--tracks", image}, m_work.Path().string(), seconds);
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(info.status, 0);
    const std::string out = Text(info.out);
    // Two disks listed (the repeats are not), 256 IDs of track 0, and the other tracks start
    // among them.
    EXPECT_LT(out.size(), 64u << 10) << "report of " << out.size() << " bytes";
    EXPECT_NE(out.find("disks: 64\n"), std::string::npos);
    const std::string cutNote = " (listing cut after 256: the sector counts never end the track)\n";
    const std::size_t at = out.find("\ndisk 0: track 0: more than 256 sectors of N 0: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.find(cutNote, at), out.find('\n', at + 1) - cutNote.size() + 1);
    for (const int track : {1, 163}) {
        const std::string line = "\ndisk 0: track " + std::to_string(track) +
                                 ": starts at disk 0 track 0's sector " + std::to_string(track) +
                                 ", listed there\n";
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    for (int disk = 2; disk < 64; ++disk) {
        const std::string line = "disk " + std::to_string(disk) +
                                 ": tracks: as disk 1, which starts at the same offset\n";
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
}

// 64 disks whose tracks all start at one place (OnePlaceDisk): listed in full, this once gave
// 44 MB of text and 306 MB of JSON from 45 KB.
TEST_F(InfoTest, TracksOfDisksStartingAtOnePlaceAreBounded) {
    const Bytes bytes = d88w::WriteImage(std::vector<Disk>(64, OnePlaceDisk()));
    const std::string image = m_images.Write("image.d88", bytes);
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"--tracks", image};
        if (json) {
            args.insert(args.begin(), "--json");
        }
        double seconds = 0;
        const RunResult info = RunInfoTimed(args, m_work.Path().string(), seconds);
        EXPECT_LT(seconds, 1.0) << json;
        EXPECT_EQ(info.status, 0) << json;
        const std::string out = Text(info.out);
        EXPECT_LT(out.size(), 50 * bytes.size()) << "report of " << out.size() << " bytes";
        if (!json) {
            // Disk 0's track 0 reaches 44 records into each next disk (a disk is 704 bytes).
            for (const char* lines :
                 {"disk 0: tracks:\ndisk 0: track 0: more than 256 sectors of N 0: ",
                  " (listing cut after 256: the sector counts never end the track)\ndisk 0: "
                  "tracks 1 to 163: as disk 0 track 0, which starts at the same place in the "
                  "file\ndisk 1: offset ",
                  "disk 1: tracks:\ndisk 1: tracks 0 to 163: start at disk 0 track 0's sector "
                  "44, listed there\n",
                  "disk 5: tracks:\ndisk 5: tracks 0 to 163: start at disk 0 track 0's sector "
                  "220, listed there\n",
                  "disk 6: tracks:\ndisk 6: track 0: more than 256 sectors of N 0: "}) {
                EXPECT_NE(out.find(lines), std::string::npos) << lines;
            }
        }
    }
}

// The largest listing an image can ask for: 64 disks of 164 tracks of 256 records, 43 MB, which
// takes some 60 MB. Under a memory limit d88info says that it ran out, with status 1; it never dies
// of the exception (an abort and a core file).
TEST_F(InfoTest, ReportOutgrowingAMemoryLimitIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no run fits a limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no run fits a limit";
#endif
#endif
    // qemu-user takes a guest's setrlimit(RLIMIT_AS) and ignores it, and a limit set on qemu
    // itself leaves no room for its translation buffer: the run would make the whole listing,
    // 320 MB of JSON, under emulation (a minute) and prove nothing about a limit.
    if (ToolEmulator().rfind("qemu-", 0) == 0) {
        GTEST_SKIP() << "qemu-user does not hold the tool to an address-space limit";
    }
    Disk full;
    for (int t = 0; t < d88w::kTrackCount; ++t) {
        full.tracks[t].emplace();
        full.tracks[t]->sectors.resize(256);
        for (int i = 0; i < 256; ++i) {
            d88w::Sector& sector = full.tracks[t]->sectors[i];
            sector.c = static_cast<std::uint8_t>(t / 2);
            sector.h = static_cast<std::uint8_t>(t % 2);
            sector.r = static_cast<std::uint8_t>(i + 1);
        }
    }
    const Bytes disk = d88w::WriteDisk(full);
    Bytes bytes;
    for (int i = 0; i < 64; ++i) {
        bytes.insert(bytes.end(), disk.begin(), disk.end());
    }
    const std::string image = m_images.Write("image.d88", bytes);

    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    options.addressSpaceLimit = 40L << 20;
    // The limit leaves room for the plain report.
    const RunResult plain = RunTool({image}, m_work.Path().string(), options);
    EXPECT_EQ(plain.status, 0) << Text(plain.err);
    EXPECT_NE(Text(plain.out).find("disks: 64\n"), std::string::npos);
    // The listing, bounded at 65,536 records a report, takes some 8 MB: under 5 MiB, where the
    // plain report still fits, it does not, which is said.
    RunOptions small = options;
    small.addressSpaceLimit = 5L << 20;
    const RunResult fits = RunTool({image}, m_work.Path().string(), small);
    EXPECT_EQ(fits.status, 0) << Text(fits.err);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "text");
        std::vector<std::string> args = {"--tracks", image};
        if (json) {
            args.insert(args.begin(), "--json");
        }
        const RunResult run = RunTool(args, m_work.Path().string(), small);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Text(run.err), "d88info: cannot report on '" + image + "': out of memory\n");
    }
    // Standard input is held whole: 43 MB do not fit, which is said, and the run goes on. The
    // check, which would hold the file too, reads it through the reader instead.
    RunOptions input = options;
    input.stdinPath = image;
    const RunResult stream = RunTool({"-s", "-", image}, m_work.Path().string(), input);
    EXPECT_EQ(stream.status, 1);
    EXPECT_EQ(Text(stream.err), "d88info: cannot report on '-': out of memory\n");
    EXPECT_EQ(Text(stream.out).rfind(image + ": D88 image, 64 disks", 0), 0u) << Text(stream.out);
    const RunResult checked = RunTool({"--check", image}, m_work.Path().string(), options);
    EXPECT_EQ(Text(checked.err), "");
    EXPECT_NE(Text(checked.out).find("disks: 64\n"), std::string::npos);
}
