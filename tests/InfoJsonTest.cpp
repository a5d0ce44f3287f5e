// d88info --json parsed back with a real JSON parser and compared, fact by fact, with the text
// report of the same image; and the flags on the files d88cut cuts.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <sstream>

using namespace testsupport;
using d88w::Disk;
using nlohmann::json;

namespace {

std::string Printf(const char* format, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string OrEmpty(const json& value) {
    return value.is_null() ? "" : " " + value.get<std::string>();
}

void FlagLines(const std::string& prefix, const json& flags, std::string& text) {
    for (const json& flag : flags) {
        text += prefix + "track " + std::to_string(flag["track"].get<int>()) + " R " +
                std::to_string(flag["r"].get<int>()) + ": " + flag["text"].get<std::string>() +
                "\n";
    }
}

void VerdictLines(const std::string& p, const json& verdict, std::string& text) {
    const std::string kind = verdict["verdict"];
    if (kind == "not-reached") {
        text += p + "not reached, its walk ends at disk " +
                std::to_string(verdict["walk_ends_at"].get<int>()) + "\n";
        return;
    }
    if (kind == "id-unreadable") {
        const std::string failure = verdict["id_failure"];
        std::string why = failure == "track-absent"     ? "track 79 absent"
                          : failure == "no-such-sector" ? "no sector C 39 H 1 R 16 N 1 in track 79"
                          : failure == "too-few-bytes"
                              ? Printf("only %d of 256 bytes stored", verdict["id_bytes_stored"])
                              : "its disk header cannot be read";
        text += p + "identification sector unreadable (" + why + "): the walk ends here\n";
    } else if (kind == "no-signature") {
        text += p +
                Printf("no known signature (sector begins %02X %02X)", verdict["sector_begins"][0],
                       verdict["sector_begins"][1]) +
                "\n";
    } else {
        // The letter the key names, which must be the one the sector holds.
        const char letter = kind == "disk-a"   ? 'A'
                            : kind == "disk-b" ? 'B'
                            : kind == "disk-c" ? 'C'
                                               : '?';
        EXPECT_EQ(letter, verdict["sector_begins"][1].get<int>()) << kind;
        text += p + "Disk " + letter + "\n";
    }
    FlagLines(p + "identification sector: ", verdict["id_sector_flags"], text);
    for (const json& file : verdict["files"]) {
        const std::string name = file["name"];
        const std::string result = file["result"];
        text += p + name + ": ";
        if (result == "cut") {
            text += Printf("cut, %d bytes\n", file["length"]);
        } else if (result == "short") {
            text +=
                Printf("not cut, only %d of %d bytes readable\n", file["readable"], file["wanted"]);
        } else {
            text += "not cut, first sector unreadable (track " + file["track"].dump() + " C " +
                    file["c"].dump() + " H " + file["h"].dump() + " R " + file["r"].dump() + ")\n";
        }
        FlagLines(p + name + ": ", file["flags"], text);
    }
}

void TrackLines(const json& track, std::string& text) {
    const int index = track["track"];
    const int last = track["last_track"];
    const json& sectors = track["sectors"];
    const int count = static_cast<int>(sectors.size());
    const json& before = track["listed_before"];
    if (!before.is_null() && count == 0) {
        text += std::to_string(index) + (last != index ? " to " + std::to_string(last) : "");
        text += before["sector"] == 0
                    ? Printf(": as disk %d track %d, which starts at the same place in the file\n",
                             before["disk"], before["track"])
                    : std::string(last != index ? ": start" : ": starts") +
                          Printf(" at disk %d track %d", before["disk"], before["track"]) +
                          "'s sector " + before["sector"].dump() + ", listed there\n";
        return;
    }
    EXPECT_EQ(last, index);
    text += track["cut"].get<bool>() || !before.is_null()
                ? Printf("%d: more than %d sector", index, count) + (count == 1 ? ":" : "s:")
                : Printf("%d: %d sector", index, count) + (count == 1 ? ":" : "s:");
    for (const json& id : sectors) {
        text += " " + id["r"].dump();
        std::string other;
        if (id["c"] != index / 2) {
            other += "C " + id["c"].dump();
        }
        if (id["h"] != index % 2) {
            other += (other.empty() ? "H " : " H ") + id["h"].dump();
        }
        if (id["n"] != 1) {
            other += (other.empty() ? "N " : " N ") + id["n"].dump();
        }
        text += other.empty() ? "" : "(" + other + ")";
    }
    if (track["cut"].get<bool>()) {
        text += Printf(" (listing cut after %d: the sector counts never end the track)", count);
    } else if (!before.is_null()) {
        text += Printf(" (listing stopped after %d: the next sector is disk %d", count,
                       before["disk"]) +
                Printf(" track %d's sector %d, listed there)", before["track"], before["sector"]);
    }
    text += "\n";
}

// The text report as it must read, made from the JSON document alone.
std::string TextFromJson(const json& doc) {
    std::string text = "image: " + doc["image"].get<std::string>() + "\n";
    text += "disks: " + doc["disk_count"].dump() + "\n";
    for (const json& disk : doc["disks"]) {
        const std::string p = "disk " + disk["index"].dump() + ": ";
        if (disk["header_read"].get<bool>()) {
            text += p + "offset " + disk["offset"].dump() + "\n";
            text += p + "size " + disk["size"].dump() + "\n";
            text +=
                p + Printf("media type 0x%02X", disk["media_type"]) + OrEmpty(disk["media"]) + "\n";
            text += p + "name \"" + FromHex(disk["name"]["hex"]) + "\"\n";
            text += p + "tracks present " + disk["tracks_present"].dump() + "\n";
        } else {
            text += p + "header cannot be read\n";
        }
        VerdictLines(p + "d88cut: ", disk["d88cut"], text);
        if (!disk["same_offset_as"].is_null()) {
            text += p + "tracks: as disk " + disk["same_offset_as"].dump() +
                    ", which starts at the same offset\n";
        } else {
            text += p + "tracks:\n";
            for (const json& track : disk["tracks"]) {
                TrackLines(track, text);
            }
        }
    }
    if (!doc.contains("check")) {
        return text;
    }
    const json& check = doc["check"];
    for (const json& finding : check["findings"]) {
        std::string place = finding["severity"].get<std::string>() + ": ";
        place += finding["disk"].is_null() ? "image: " : "disk " + finding["disk"].dump() + ": ";
        if (!finding["track"].is_null()) {
            place += "track " + finding["track"].dump() + ": ";
        }
        if (!finding["position"].is_null()) {
            place += "sector " + finding["position"].dump() +
                     (finding["r"].is_null() ? ": " : " (R " + finding["r"].dump() + "): ");
        }
        text += "check: " + place + finding["text"].get<std::string>() + "\n";
    }
    const int anomalies = check["anomalies"];
    const int notes = check["notes"];
    text += Printf("check: %d anomal", anomalies) + (anomalies == 1 ? "y" : "ies") +
            Printf(", %d note", notes) + (notes == 1 ? "" : "s") + "\n";
    return text;
}

class InfoJson : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) { return m_dir.Write("image.d88", bytes); }
    ScratchDir m_dir;
};

TEST_F(InfoJson, ParsesAndSaysWhatTheTextSays) {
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

    const RunResult text = RunInfo({"--tracks", "--check", path}, m_dir.Path().string());
    const RunResult doc = RunInfo({"--json", "--tracks", "--check", path}, m_dir.Path().string());
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(doc.status, 2);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);
    EXPECT_EQ(TextFromJson(parsed), Text(text.out));

    // The names decoded, and what the text shows of them as raw bytes.
    EXPECT_EQ(parsed["disks"][1]["name"]["text"], u8"ゲーム ｹﾞｰﾑ");
    EXPECT_EQ(parsed["disks"][1]["name"]["hex"], "8351815B838020B9DEB0D1");
    EXPECT_EQ(parsed["disks"][0]["d88cut"]["files"][0]["flags"][0]["status_name"],
              "data CRC error");
    EXPECT_EQ(parsed["check"]["anomalies"], 5); // status, deleted, media, data size, trailer
}

// Tracks whose listings meet, and 64 disks whose tracks all start at one place: the JSON says
// what the text says, and no record is listed twice (every record of the second image is 16
// bytes long, so it holds at most one for every 16 bytes).
TEST_F(InfoJson, TracksListedBeforeSayWhatTheTextSays) {
    const Bytes meeting = d88w::WriteImage({MeetingTracksDisk()});
    const Bytes onePlace = d88w::WriteImage(std::vector<Disk>(64, OnePlaceDisk()));
    for (const Bytes* bytes : {&meeting, &onePlace}) {
        const std::string path = Write(*bytes);
        const RunResult text = RunInfo({"--tracks", path}, m_dir.Path().string());
        const RunResult doc = RunInfo({"--json", "--tracks", path}, m_dir.Path().string());
        json parsed;
        ASSERT_NO_THROW(parsed = json::parse(Text(doc.out)));
        EXPECT_EQ(TextFromJson(parsed), Text(text.out));
        std::size_t listed = 0;
        for (const json& disk : parsed["disks"]) {
            for (const json& track : disk["tracks"]) {
                listed += track["sectors"].size();
            }
        }
        EXPECT_LE(listed, bytes->size() / 16);
    }
}

// A path with control bytes and bytes that are not UTF-8 still gives valid JSON, and no
// control reaches a terminal that shows it: not ESC, nor CSI in its UTF-8 form (C2 9B).
TEST_F(InfoJson, PathIsValidJsonText) {
    const std::string name = "x\x1B\xFF\"\xC2\x9By.d88";
    m_dir.Write(name, d88w::WriteImage({}));
    const RunResult doc =
        RunInfo({"--json", (m_dir.Path() / name).string()}, m_dir.Path().string());
    EXPECT_EQ(doc.status, 0);
    EXPECT_NE(Text(doc.out).find("x\\u001B\xEF\xBF\xBD\\\"\\u009By.d88\""), std::string::npos)
        << Text(doc.out);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);
    EXPECT_EQ(parsed["image"], (m_dir.Path() / u8"x\x1B\uFFFD\"\u009By.d88").string());
    EXPECT_EQ(parsed["disk_count"], 0);
    EXPECT_TRUE(parsed["disks"].empty());
    EXPECT_FALSE(parsed.contains("check"));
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
    EXPECT_EQ(info.status, 0);
    const std::string expected = "disk 0: d88cut: Disk A\n"
                                 "disk 0: d88cut: identification sector: track 79 R 16: ID CRC "
                                 "error\n"
                                 "disk 0: d88cut: DRIVER: cut, 3328 bytes\n"
                                 "disk 0: d88cut: DRIVER: track 72 R 7: data CRC error\n"
                                 "disk 0: d88cut: DRIVER: track 72 R 10: data size 300, not 256\n"
                                 "disk 0: d88cut: MUS00: cut, 4608 bytes\n"
                                 "disk 0: d88cut: MUS00: track 74 R 2: deleted mark 0x10, data "
                                 "size 512, not 256\n"
                                 "disk 0: d88cut: MUS01: cut, 1536 bytes\n"
                                 "disk 0: d88cut: MUS01: track 74 R 8: deleted mark 0x01\n"
                                 "disk 0: d88cut: MUS02: cut, 1536 bytes\n"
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
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(Text(info.out).find("disk 0: d88cut: MUS00: not cut, only 3584 of 4608 bytes "
                                  "readable\n"
                                  "disk 0: d88cut: MUS00: track 74 R 2: data size 128, not 256\n"
                                  "disk 0: d88cut: MUS01: cut, 1536 bytes\n"),
              std::string::npos)
        << Text(info.out);
}

} // namespace
