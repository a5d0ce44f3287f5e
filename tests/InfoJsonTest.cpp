// d88info --json parsed back with a real JSON parser and held, fact by fact, to a table of the
// values each JSON pointer must give; and the flags on the files d88cut cuts.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <sstream>

using namespace testsupport;
using d88w::Disk;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One fact of a document: the value at a JSON pointer.
struct Expected {
    std::string pointer;
    json value;
};

void ExpectFacts(const json& doc, const std::vector<Expected>& facts) {
    for (const Expected& fact : facts) {
        const json::json_pointer pointer(fact.pointer);
        if (!doc.contains(pointer)) {
            ADD_FAILURE() << "no " << fact.pointer << " in " << doc.dump();
            continue;
        }
        EXPECT_EQ(doc.at(pointer), fact.value) << fact.pointer;
    }
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char ch : bytes) {
        hex += digits[static_cast<unsigned char>(ch) >> 4];
        hex += digits[static_cast<unsigned char>(ch) & 0x0F];
    }
    return hex;
}

// A flag on a sector d88cut reads, as the document must give it.
json Flag(int track, int r, int status, const char* statusName, int deleted, int dataSize,
          const char* text) {
    return {{"track", track},
            {"r", r},
            {"status", status},
            {"status_name", statusName != nullptr ? json(statusName) : json(nullptr)},
            {"deleted", deleted},
            {"data_size", dataSize},
            {"nominal_size", 256},
            // The drive could not trust its read: a status or a deleted mark, not a size.
            {"marked_bad", status != 0 || deleted != 0},
            {"text", text}};
}

// The listing --tracks must give of a disk the writer made: every present track, its sectors'
// IDs in stored order.
json WrittenTracks(const Disk& disk) {
    json tracks = json::array();
    for (int t = 0; t < d88w::kTrackCount; ++t) {
        if (!disk.tracks[t]) {
            continue;
        }
        json sectors = json::array();
        for (const d88w::Sector& sector : disk.tracks[t]->sectors) {
            sectors.push_back({{"c", sector.c}, {"h", sector.h}, {"r", sector.r}, {"n", sector.n}});
        }
        tracks.push_back({{"track", t},
                          {"last_track", t},
                          {"cut", false},
                          {"sectors", sectors},
                          {"listed_before", nullptr}});
    }
    return tracks;
}

json ListedBefore(int disk, int track, int sector) {
    return {{"disk", disk}, {"track", track}, {"sector", sector}};
}

class InfoJson : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) { return m_dir.Write("image.d88", bytes); }
    ScratchDir m_dir;
};

TEST_F(InfoJson, ParsesAndGivesEveryFact) {
    Disk diskA = d88w::SetDisk('A');
    d88w::FindSector(diskA, 72, 7)->status = 0xB0;
    d88w::RemoveSector(diskA, 74, 2); // MUS00 breaks off
    d88w::FindSector(diskA, 79, 16)->deleted = 0x10;
    diskA.tracks[3]->sectors[2].c = 9;
    Disk named = d88w::CompactSetDisk('B');
    named.name = "\x83\x51\x81\x5B\x83\x80 \xB9\xDE\xB0\xD1"; // ゲーム ｹﾞｰﾑ
    Disk odd = d88w::CompactSetDisk('C');
    odd.tracks[79]->sectors[15].data[0] = 'X';
    odd.mediaType = 0x07;
    Disk broken = d88w::CompactSetDisk('C');
    broken.tracks[79]->sectors[15].data.resize(128);
    Bytes image = d88w::WriteImage(
        {diskA, named, d88w::CompactSetDisk('C'), odd, broken, d88w::CompactSetDisk('A')});
    image.resize(image.size() + 50, 0);
    const std::string path = Write(image);

    // Disk A's MUS00 is not cut in full, and there are anomalies: both bits.
    const RunResult doc = RunInfo({"--json", "--tracks", "--check", path}, m_dir.Path().string());
    EXPECT_EQ(doc.status, 6);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);

    const std::vector<Disk> disks = {diskA, named,  d88w::CompactSetDisk('C'),
                                     odd,   broken, d88w::CompactSetDisk('A')};
    std::vector<Expected> facts = {
        {"/format_version", 1},
        {"/d88info_version", D88CUT_VERSION},
        {"/image", path},
        {"/not_a_d88_image", nullptr},
        {"/disk_count", 6},
        // Disk A: the flags on what d88cut reads, and the file that breaks off.
        {"/disks/0/d88cut/verdict", "disk-a"},
        {"/disks/0/d88cut/sector_begins", {'D', 'A'}},
        {"/disks/0/d88cut/id_failure", nullptr},
        {"/disks/0/d88cut/id_bytes_stored", nullptr},
        {"/disks/0/d88cut/walk_ends_at", nullptr},
        {"/disks/0/d88cut/id_sector_flags",
         {Flag(79, 16, 0, nullptr, 0x10, 256, "deleted mark 0x10")}},
        {"/disks/0/d88cut/id_sector", "marked-bad"},
        {"/disks/0/write_protect", 0},
        {"/disks/0/write_protected", false},
        {"/disks/0/d88cut/files/0/name", "DRIVER"},
        {"/disks/0/d88cut/files/0/result", "cut"},
        // Cut, but from a sector marked data CRC error.
        {"/disks/0/d88cut/files/0/cut_in_full", false},
        {"/disks/0/d88cut/files/0/length", 3328},
        {"/disks/0/d88cut/files/0/flags",
         {Flag(72, 7, 0xB0, "data CRC error", 0, 256, "data CRC error")}},
        {"/disks/0/d88cut/files/1/name", "MUS00"},
        {"/disks/0/d88cut/files/1/result", "short"},
        {"/disks/0/d88cut/files/1/readable", 3584},
        {"/disks/0/d88cut/files/1/wanted", 4608},
        {"/disks/0/d88cut/files/1/flags", json::array()},
        {"/disks/0/d88cut/files/1/cut_in_full", false},
        {"/disks/0/d88cut/files/2/name", "MUS01"},
        {"/disks/0/d88cut/files/2/result", "cut"},
        {"/disks/0/d88cut/files/2/cut_in_full", true},
        {"/disks/0/d88cut/files/2/length", 1536},
        {"/disks/0/d88cut/files/3/name", "MUS02"},
        {"/disks/0/d88cut/files/3/result", "cut"},
        {"/disks/0/d88cut/files/3/length", 1536},
        {"/disks/0/tracks_present", 80},
        // The names decoded, and their raw bytes.
        {"/disks/1/name/text", u8"ゲーム ｹﾞｰﾑ"},
        {"/disks/1/name/hex", "8351815B838020B9DEB0D1"},
        {"/disks/1/d88cut/verdict", "disk-b"},
        {"/disks/1/d88cut/sector_begins", {'D', 'B'}},
        {"/disks/1/d88cut/files", json::array()},
        {"/disks/1/tracks_present", 5},
        {"/disks/2/d88cut/verdict", "disk-c"},
        {"/disks/3/media_type", 7},
        {"/disks/3/media", nullptr},
        {"/disks/3/d88cut/verdict", "no-signature"},
        {"/disks/3/d88cut/sector_begins", {'X', 'C'}},
        {"/disks/3/d88cut/id_sector", "read"},
        {"/disks/4/d88cut/verdict", "id-unreadable"},
        {"/disks/4/d88cut/sector_begins", nullptr},
        {"/disks/4/d88cut/id_failure", "too-few-bytes"},
        {"/disks/4/d88cut/id_bytes_stored", 128},
        {"/disks/4/d88cut/id_sector", "damaged"},
        {"/disks/4/d88cut/id_sector_flags",
         {Flag(79, 16, 0, nullptr, 0, 128, "data size 128, not 256")}},
        // The walk ends at disk 4.
        {"/disks/5/d88cut/verdict", "not-reached"},
        {"/disks/5/d88cut/walk_ends_at", 4},
        {"/disks/5/d88cut/sector_begins", nullptr},
        {"/disks/5/d88cut/id_failure", nullptr},
        {"/disks/5/d88cut/id_sector_flags", json::array()},
        {"/disks/5/d88cut/id_sector", nullptr},
        // The check: status, deleted, media, data size and trailer, and the note on track 3.
        {"/check/anomalies", 6},
        {"/check/notes", 1},
        {"/check/unlisted", 0},
        {"/check/findings/0",
         {{"severity", "note"},
          {"kind", "cylinder-head"},
          {"disk", 0},
          {"track", 3},
          {"position", 2},
          {"r", 3},
          {"text", "1 sector with C/H other than the track implies (C 1 H 1), this one C 9 H 1"}}},
        {"/check/findings/1",
         {{"severity", "anomaly"},
          {"kind", "status"},
          {"disk", 0},
          {"track", 72},
          {"position", 6},
          {"r", 7},
          {"text", "status 0xB0 data CRC error"}}},
        {"/check/findings/2/kind", "deleted"},
        {"/check/findings/2/track", 79},
        {"/check/findings/2/r", 16},
        {"/check/findings/3",
         {{"severity", "anomaly"},
          {"kind", "media-type"},
          {"disk", 3},
          {"track", nullptr},
          {"position", nullptr},
          {"r", nullptr},
          {"text", "unknown media type 0x07"}}},
        {"/check/findings/4/kind", "data-size"},
        {"/check/findings/4/disk", 4},
        {"/check/findings/4/position", 15},
        {"/check/findings/5/kind", "trailing-bytes"},
        {"/check/findings/5/disk", nullptr},
        {"/check/findings/6/kind", "disk-a-file-not-cut"},
        {"/check/findings/6/severity", "anomaly"},
        {"/check/findings/6/disk", 0},
        {"/check/findings/6/text",
         "Disk A file MUS00 not cut in full: only 3584 of 4608 bytes readable"},
    };
    // Every disk's header, and every track listed as the writer wrote it.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const std::string at = "/disks/" + std::to_string(i);
        const std::size_t size = d88w::WriteDisk(disks[i]).size();
        facts.push_back({at + "/index", i});
        facts.push_back({at + "/header_read", true});
        facts.push_back({at + "/offset", offset});
        facts.push_back({at + "/size", size});
        facts.push_back({at + "/name/hex", Hex(disks[i].name)});
        facts.push_back({at + "/same_offset_as", nullptr});
        facts.push_back({at + "/tracks", WrittenTracks(disks[i])});
        if (i != 3) {
            facts.push_back({at + "/media_type", 0});
            facts.push_back({at + "/media", "2D"});
        }
        offset += size;
    }
    facts.push_back({"/check/findings/5/text",
                     "50 bytes after the last disk (from offset " + std::to_string(offset) + ")"});
    ExpectFacts(parsed, facts);
    EXPECT_EQ(parsed["disks"].size(), disks.size());
    EXPECT_EQ(parsed["check"]["findings"].size(), 7u);
    // d88cut's letter is the one the sector holds, the files' flags are the only ones.
    EXPECT_EQ(parsed["disks"][0]["d88cut"]["files"].size(), 4u);

    // The text report of the same image says the same facts in its own words.
    const RunResult text = RunInfo({"--tracks", "--check", path}, m_dir.Path().string());
    EXPECT_EQ(text.status, 6);
    const std::string out = Text(text.out);
    for (const char* line : {
             "disk 0: d88cut: Disk A\n"
             "disk 0: d88cut: identification sector: track 79 R 16: deleted mark 0x10\n"
             "disk 0: d88cut: DRIVER: cut, 3328 bytes, but 1 sector marked data CRC error "
             "(track 72 R 7)\n"
             "disk 0: d88cut: DRIVER: track 72 R 7: data CRC error\n"
             "disk 0: d88cut: MUS00: not cut, only 3584 of 4608 bytes readable\n",
             "\ndisk 0: track 3: 16 sectors: 1 2 3(C 9) 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
             "disk 1: d88cut: Disk B\n",
             "disk 2: d88cut: Disk C\n",
             "disk 3: media type 0x07\ndisk 3: write protect 0x00 off\n",
             "disk 3: d88cut: no known signature (sector begins 58 43)\n",
             "disk 4: d88cut: identification sector unreadable (only 128 of 256 bytes stored): "
             "the walk ends here\n"
             "disk 4: d88cut: identification sector: track 79 R 16: data size 128, not 256\n",
             "disk 5: d88cut: not reached, its walk ends at disk 4\n",
             "\ncheck: anomaly: disk 0: Disk A file MUS00 not cut in full: only 3584 of 4608 "
             "bytes readable\ncheck: 6 anomalies, 1 note\n",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
    }
}

// Tracks whose listings meet, and 64 disks whose tracks all start at one place: each listing
// says where it stops and which earlier one holds the rest, and no record is listed twice (every
// record of the second image is 16 bytes long, so it holds at most one for every 16 bytes).
TEST_F(InfoJson, TracksListedBefore) {
    const Bytes meeting = d88w::WriteImage({MeetingTracksDisk()});
    const Bytes onePlace = d88w::WriteImage(std::vector<Disk>(64, OnePlaceDisk()));
    const json none = json::array();
    const json fourOnHead = {{{"c", 0}, {"h", 1}, {"r", 1}, {"n", 1}},
                             {{"c", 0}, {"h", 1}, {"r", 2}, {"n", 1}},
                             {{"c", 0}, {"h", 1}, {"r", 3}, {"n", 1}},
                             {{"c", 0}, {"h", 1}, {"r", 4}, {"n", 1}}};
    const std::vector<std::pair<const Bytes*, std::vector<Expected>>> cases = {
        {&meeting,
         {
             {"/disks/0/tracks/0/track", 0},
             {"/disks/0/tracks/0/sectors", fourOnHead},
             {"/disks/0/tracks/0/listed_before", nullptr},
             {"/disks/0/tracks/1/track", 1},
             {"/disks/0/tracks/1/sectors/3", {{"c", 0}, {"h", 0}, {"r", 4}, {"n", 1}}},
             {"/disks/0/tracks/1/cut", false},
             {"/disks/0/tracks/1/listed_before", ListedBefore(0, 0, 0)},
             {"/disks/0/tracks/2/listed_before", nullptr},
             {"/disks/0/tracks/3/track", 3},
             {"/disks/0/tracks/3/listed_before", nullptr},
             {"/disks/0/tracks/4/track", 4},
             {"/disks/0/tracks/4/last_track", 4},
             {"/disks/0/tracks/4/sectors", none},
             {"/disks/0/tracks/4/listed_before", ListedBefore(0, 3, 0)},
             {"/disks/0/tracks/5/track", 5},
             {"/disks/0/tracks/5/sectors", none},
             {"/disks/0/tracks/5/listed_before", ListedBefore(0, 2, 2)},
         }},
        {&onePlace,
         {
             // Disk 0's track 0 reaches 44 records into each next disk (a disk is 704 bytes).
             {"/disks/0/tracks/0/cut", true},
             {"/disks/0/tracks/0/listed_before", nullptr},
             {"/disks/0/tracks/1/track", 1},
             {"/disks/0/tracks/1/last_track", 163},
             {"/disks/0/tracks/1/sectors", none},
             {"/disks/0/tracks/1/listed_before", ListedBefore(0, 0, 0)},
             {"/disks/1/tracks/0/track", 0},
             {"/disks/1/tracks/0/last_track", 163},
             {"/disks/1/tracks/0/listed_before", ListedBefore(0, 0, 44)},
             {"/disks/5/tracks/0/last_track", 163},
             {"/disks/5/tracks/0/listed_before", ListedBefore(0, 0, 220)},
             {"/disks/6/tracks/0/track", 0},
             {"/disks/6/tracks/0/cut", true},
         }},
    };
    for (const auto& [bytes, facts] : cases) {
        const std::string path = Write(*bytes);
        const RunResult doc = RunInfo({"--json", "--tracks", path}, m_dir.Path().string());
        json parsed;
        ASSERT_NO_THROW(parsed = json::parse(Text(doc.out)));
        ExpectFacts(parsed, facts);
        std::size_t listed = 0;
        for (const json& disk : parsed["disks"]) {
            for (const json& track : disk["tracks"]) {
                listed += track["sectors"].size();
            }
        }
        EXPECT_LE(listed, bytes->size() / 16);
    }
    // The meeting tracks: six entries, the first two of four sectors each.
    const std::string path = Write(meeting);
    json parsed = json::parse(Text(RunInfo({"--json", "--tracks", path}, "/").out));
    EXPECT_EQ(parsed["disks"][0]["tracks"].size(), 6u);
    EXPECT_EQ(parsed["disks"][0]["tracks"][1]["sectors"].size(), 4u);
    EXPECT_EQ(parsed["disks"][0]["tracks"][2]["sectors"].size(), 4u);
}

// A path with control bytes and bytes that are not UTF-8 still gives valid JSON, and no
// control reaches a terminal that shows it: not ESC, nor CSI in its UTF-8 form (C2 9B).
TEST_F(InfoJson, PathIsValidJsonText) {
    const std::string name = "x\x1B\xFF\"\xC2\x9By.d88";
    m_dir.Write(name, d88w::WriteImage({}));
    const RunResult doc =
        RunInfo({"--json", (m_dir.Path() / name).string()}, m_dir.Path().string());
    EXPECT_EQ(doc.status, 8); // an empty file: not a D88 image
    EXPECT_NE(Text(doc.out).find("x\\u001B\xEF\xBF\xBD\\\"\\u009By.d88\""), std::string::npos)
        << Text(doc.out);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);
    EXPECT_EQ(parsed["image"], (m_dir.Path() / u8"x\x1B\uFFFD\"\u009By.d88").string());
    EXPECT_EQ(parsed["disk_count"], 0);
    EXPECT_TRUE(parsed["disks"].empty());
    EXPECT_FALSE(parsed.contains("check"));
}

// A path that is not valid UTF-8 (a name in Shift_JIS bytes) is given back in image_bytes, in
// base64, so that a program reading the JSON Lines opens exactly that file: Python's json and
// base64, as a script would, find the very bytes of the image. A UTF-8 path has no such member.
TEST_F(InfoJson, PathBytesOpenTheImage) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << "Windows names are UTF-16, always UTF-8 in the document";
    }
    const std::string sjis = "\x83\x5A\x83\x62\x83\x67"; // セット in Shift_JIS
    const Bytes set = d88w::WriteImage({d88w::CompactSetDisk('A')});
    m_dir.Write(sjis + ".d88", set);
    m_dir.Write(u8"セット.d88", d88w::WriteImage({d88w::FormattedDisk(2, 16)}));
    m_dir.Write("\\x83.d88", {});
    // A path whose length is no multiple of 3 ends its base64 with padding.
    m_dir.Write("\x83\x5A.d88", Bytes(5, 0x01));
    const RunResult doc = RunInfo({"--json", "-r", "."}, m_dir.Path().string());
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> all;
        std::istringstream in(Text(doc.out));
        for (std::string line; std::getline(in, line);) {
            all.push_back(line);
        }
        return all;
    }();
    ASSERT_EQ(lines.size(), 4u) << Text(doc.out);
    int withBytes = 0;
    for (const std::string& line : lines) {
        const json parsed = json::parse(line);
        withBytes += parsed.contains("image_bytes") ? 1 : 0;
    }
    EXPECT_EQ(withBytes, 2);
    // Each document's file, opened as Python opens it from the document alone.
    const std::string script = m_dir.Write(
        "open.py",
        ToBytes("import base64, json, sys\n"
                "for line in open(sys.argv[1], 'rb'):\n"
                "    d = json.loads(line)\n"
                "    path = base64.b64decode(d['image_bytes']) if 'image_bytes' in d "
                "else d['image'].encode()\n"
                "    sys.stdout.buffer.write(b'%d\\n' % len(open(path, 'rb').read()))\n"));
    const std::string lengths = (m_dir.Path() / "lengths").string();
    const std::string command = ShellQuoted(D88CUT_PYTHON) + " " + ShellQuoted(script) + " " +
                                ShellQuoted(m_dir.Write("doc.jsonl", doc.out)) + " >" +
                                ShellQuoted(lengths) + " 2>&1";
    const std::string here = fs::current_path().string();
    fs::current_path(m_dir.Path());
    const int status = std::system(command.c_str());
    fs::current_path(here);
    EXPECT_EQ(status, 0) << Text(ReadFileBytes(lengths));
    // Sorted by bytes: the empty \x83.d88, then the Shift_JIS names (the short one's 5 bytes,
    // the set), then the UTF-8 one.
    EXPECT_EQ(Text(ReadFileBytes(lengths)),
              "0\n5\n" + std::to_string(set.size()) + "\n" +
                  std::to_string(d88w::WriteImage({d88w::FormattedDisk(2, 16)}).size()) + "\n");
}

// Every sector d88cut reads for a file or the identification sector is flagged where its header
// says the drive did not read it cleanly; d88cut still cuts the same bytes.
TEST_F(InfoJson, FlagsOnTheSectorsD88cutReads) {
    Disk disk = d88w::CompactSetDisk('A');
    d88w::FindSector(disk, 72, 7)->status = 0xB0;
    d88w::FindSector(disk, 79, 16)->status = 0xA0;
    d88w::Sector* big = d88w::FindSector(disk, 74, 2);
    big->deleted = 0x10;
    big->data.resize(512);                        // under N 1: d88cut reads its first 256 bytes
    d88w::FindSector(disk, 75, 1)->status = 0x42; // MUS02's last sector, one track on
    // One flag each, so that each is seen on its own.
    d88w::FindSector(disk, 72, 10)->data.resize(300);
    d88w::FindSector(disk, 74, 8)->deleted = 0x01;
    const std::string path = Write(d88w::WriteImage({disk}));
    const RunResult info = RunInfo({path}, m_dir.Path().string());
    // Every file is cut from a sector marked bad: none is cut in full.
    EXPECT_EQ(info.status, 4);
    const std::string expected = "disk 0: d88cut: Disk A\n"
                                 "disk 0: d88cut: identification sector: track 79 R 16: ID CRC "
                                 "error\n"
                                 "disk 0: d88cut: DRIVER: cut, 3328 bytes, but 1 sector marked "
                                 "data CRC error (track 72 R 7)\n"
                                 "disk 0: d88cut: DRIVER: track 72 R 7: data CRC error\n"
                                 "disk 0: d88cut: DRIVER: track 72 R 10: data size 300, not 256\n"
                                 "disk 0: d88cut: MUS00: cut, 4608 bytes, but 1 sector marked "
                                 "deleted (track 74 R 2)\n"
                                 "disk 0: d88cut: MUS00: track 74 R 2: deleted mark 0x10, data "
                                 "size 512, not 256\n"
                                 "disk 0: d88cut: MUS01: cut, 1536 bytes, but 1 sector marked "
                                 "deleted 0x01 (track 74 R 8)\n"
                                 "disk 0: d88cut: MUS01: track 74 R 8: deleted mark 0x01\n"
                                 "disk 0: d88cut: MUS02: cut, 1536 bytes, but 1 sector marked "
                                 "status 0x42 (track 75 R 1)\n"
                                 "disk 0: d88cut: MUS02: track 75 R 1: status 0x42\n";
    const std::string out = Text(info.out);
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(expected, out.substr(out.size() - expected.size()));

    ScratchDir work;
    RunTool({path}, work.Path().string());
    for (const d88w::FileRun& file : d88w::kSetFiles) {
        EXPECT_TRUE(BytesEqual(d88w::ExpectedRun(disk, file.track, file.firstSector, file.length),
                               ReadFileBytes(work.Path() / file.name)))
            << file.name;
    }
}

// A run that breaks off at a sector stored too short: that sector is flagged, the ones after it,
// which d88cut never reads, are not.
TEST_F(InfoJson, FlagsEndWhereTheRunBreaksOff) {
    Disk disk = d88w::CompactSetDisk('A');
    // MUS00 reads on to track 74 R 5; whole sectors only count.
    d88w::FindSector(disk, 74, 2)->data.resize(128);
    d88w::FindSector(disk, 74, 3)->status = 0xB0;
    const RunResult info = RunInfo({Write(d88w::WriteImage({disk}))}, m_dir.Path().string());
    EXPECT_EQ(info.status, 4);
    EXPECT_NE(Text(info.out).find("disk 0: d88cut: MUS00: not cut, only 3584 of 4608 bytes "
                                  "readable\n"
                                  "disk 0: d88cut: MUS00: track 74 R 2: data size 128, not 256\n"
                                  "disk 0: d88cut: MUS01: cut, 1536 bytes\n"),
              std::string::npos)
        << Text(info.out);
}

// A run that breaks off where the end of the file cuts a sector's data short: the sectors after
// it, which d88cut never reads, are not flagged. Track 72 is stored last, its R 16 cut off.
TEST_F(InfoJson, FlagsEndWhereTheFileCutsTheRunOff) {
    Disk disk = d88w::CompactSetDisk('A');
    Disk driverTrack;
    driverTrack.tracks[72] = disk.tracks[72];
    disk.tracks[72].reset();
    d88w::FindSector(disk, 73, 1)->status = 0xB0;
    Bytes bytes = d88w::WriteDisk(disk);
    const Bytes track = d88w::WriteDisk(driverTrack);
    const std::size_t start = bytes.size();
    bytes.insert(bytes.end(), track.begin() + d88w::kHeaderSize, track.end());
    const auto put = [&bytes](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(0x1C, bytes.size());
    put(0x20 + 4 * 72, start);
    bytes.resize(bytes.size() - 100);
    const std::string path = Write(bytes);
    const RunResult info = RunInfo({path}, m_dir.Path().string());
    const std::string out = Text(info.out);
    EXPECT_NE(out.find("disk 0: d88cut: DRIVER: not cut, only 2816 of 3328 bytes readable\n"
                       "disk 0: d88cut: MUS00: "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("track 73 R 1"), std::string::npos) << out;
    ScratchDir work;
    RunTool({path}, work.Path().string());
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "DRIVER"));
}

// A first sector stored shorter than its size code says delivers nothing, as d88cut reads it: the
// file's first sector counts as unreadable, and `readable` counts whole sectors only.
TEST_F(InfoJson, ShortFirstSectorIsUnreadable) {
    Disk disk = d88w::CompactSetDisk('A');
    d88w::FindSector(disk, 72, 5)->data.resize(128); // DRIVER's first sector
    d88w::FindSector(disk, 73, 5)->data.resize(200); // MUS00's second
    const std::string path = Write(d88w::WriteImage({disk}));
    const RunResult doc = RunInfo({"--json", path}, m_dir.Path().string());
    EXPECT_EQ(doc.status, 4);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);
    ExpectFacts(parsed, {
                            {"/disks/0/d88cut/files/0/result", "first-sector-unreadable"},
                            {"/disks/0/d88cut/files/0/readable", 0},
                            {"/disks/0/d88cut/files/0/flags",
                             {Flag(72, 5, 0, nullptr, 0, 128, "data size 128, not 256")}},
                            {"/disks/0/d88cut/files/1/result", "short"},
                            {"/disks/0/d88cut/files/1/readable", 256},
                            {"/disks/0/d88cut/files/1/flags",
                             {Flag(73, 5, 0, nullptr, 0, 200, "data size 200, not 256")}},
                        });
    const RunResult text = RunInfo({path}, m_dir.Path().string());
    EXPECT_NE(Text(text.out).find("disk 0: d88cut: DRIVER: not cut, first sector unreadable (track "
                                  "72 C 36 H 0 R 5)\n"),
              std::string::npos)
        << Text(text.out);
}

} // namespace
