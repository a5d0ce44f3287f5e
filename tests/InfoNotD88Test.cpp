// d88info on files that are no D88 image at all, which the reader still reads as one disk of
// absurd size: the report says so on its second line and shows none of it as a disk, the check
// lists it first, the status is 4, the JSON document gives the reasons. And no real image, no image
// the writer makes and no damaged one is ever called that.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

using namespace testsupport;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::uint32_t Crc32(const Bytes& bytes, std::size_t from = 0) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void Put16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& bytes, std::uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

void Put32BigEndian(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

Bytes TextFile() {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit " + std::to_string(line) +
                ".\n";
    }
    return ToBytes(text);
}

// What a 2D disk's sectors hold, without any D88 header: 40 cylinders, 2 heads, 16 sectors of
// 256 bytes, as a raw dump stores them.
Bytes RawSectorDump() {
    const d88w::Disk disk = d88w::SetDisk('A');
    Bytes dump;
    for (const auto& track : disk.tracks) {
        if (track) {
            for (const d88w::Sector& sector : track->sectors) {
                Append(dump, sector.data);
            }
        }
    }
    return dump;
}

// An 8-bit RGB PNG of 32 x 32 pixels; its compressed data looks like random bytes.
Bytes Png() {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* type, const Bytes& data) {
        Put32BigEndian(png, static_cast<std::uint32_t>(data.size()));
        const std::size_t from = png.size();
        png.insert(png.end(), type, type + 4);
        Append(png, data);
        Put32BigEndian(png, Crc32(png, from));
    };
    Bytes header;
    Put32BigEndian(header, 32);
    Put32BigEndian(header, 32);
    Append(header, {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", RandomBytes(2000, 7));
    chunk("IEND", {});
    return png;
}

// A zip archive holding one text file, stored.
Bytes Zip() {
    const Bytes content = TextFile();
    const std::string name = "readme.txt";
    const auto fileHeader = [&](Bytes& bytes, bool central) {
        Put32(bytes, central ? 0x02014B50 : 0x04034B50);
        if (central) {
            Put16(bytes, 20); // made by
        }
        Put16(bytes, 20);   // needed to extract
        Put16(bytes, 0);    // flags
        Put16(bytes, 0);    // stored
        Put16(bytes, 0);    // time
        Put16(bytes, 0x21); // date: 1980-01-01
        Put32(bytes, Crc32(content));
        Put32(bytes, static_cast<std::uint32_t>(content.size()));
        Put32(bytes, static_cast<std::uint32_t>(content.size()));
        Put16(bytes, static_cast<std::uint32_t>(name.size()));
        Put16(bytes, 0); // extra
        if (central) {
            Put16(bytes, 0); // comment
            Put16(bytes, 0); // disk
            Put16(bytes, 0); // internal attributes
            Put32(bytes, 0); // external attributes
            Put32(bytes, 0); // the local header's offset
        }
        Append(bytes, ToBytes(name));
    };
    Bytes zip;
    fileHeader(zip, false);
    Append(zip, content);
    const auto directory = static_cast<std::uint32_t>(zip.size());
    fileHeader(zip, true);
    const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directory;
    Put32(zip, 0x06054B50);
    Put32(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, directorySize);
    Put32(zip, directory);
    Put16(zip, 0);
    return zip;
}

// A tar archive (ustar) holding the same text file: an archive of a format the programs do not
// read, so a file like any other.
Bytes Tar() {
    const Bytes content = TextFile();
    Bytes header(512, 0);
    const auto field = [&](std::size_t at, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            header.at(at + i) = static_cast<std::uint8_t>(text[i]);
        }
    };
    char size[13];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(content.size()));
    field(0, "readme.txt");
    field(100, "0000644");
    field(108, "0000000");
    field(116, "0000000");
    field(124, size);
    field(136, "00000000000");
    field(148, "        "); // the checksum counts its own field as spaces
    field(156, "0");
    field(257, "ustar");
    field(263, "00");
    unsigned sum = 0;
    for (const std::uint8_t byte : header) {
        sum += byte;
    }
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    field(148, checksum);
    Bytes tar = Concat<std::uint8_t>({header, content});
    tar.resize((tar.size() + 511) / 512 * 512 + 1024, 0);
    return tar;
}

struct NotD88Case {
    const char* what;
    Bytes bytes;
};

D88CUT_PRINTS_AS_WHAT(NotD88Case)

class InfoNotD88 : public ::testing::TestWithParam<NotD88Case> {
protected:
    ScratchDir m_dir;
};

TEST_P(InfoNotD88, SaysSoInEveryRendering) {
    const std::string path = m_dir.Write("file", GetParam().bytes);
    const std::string cwd = m_dir.Path().string();
    const RunResult text = RunInfo({path}, cwd);
    EXPECT_EQ(text.status, 8);
    const std::string out = Text(text.out);
    const std::string second = "image: " + path + "\nnot a D88 image: ";
    ASSERT_EQ(out.rfind(second, 0), 0u) << out;
    const std::string line =
        out.substr(second.size() - 17, out.find('\n', second.size()) - second.size() + 17);
    // Nothing follows that would show bytes of other data as a disk, and the fields the reasons
    // name are the header's as stored: unsigned.
    EXPECT_EQ(out.size(), second.size() - 17 + line.size() + 1) << out;
    EXPECT_EQ(std::find_if(line.begin(), line.end() - 1,
                           [&](const char& ch) { return ch == '-' && std::isdigit((&ch)[1]); }),
              line.end() - 1)
        << line;

    const RunResult check = RunInfo({"--check", path}, cwd);
    EXPECT_EQ(check.status, 10);
    const std::string checked = Text(check.out);
    // Listed first.
    const std::string finding = "\ncheck: anomaly: image: " + line + "\n";
    EXPECT_EQ(checked.find("\ncheck: "), checked.find(finding)) << checked;
    EXPECT_NE(checked.find(finding), std::string::npos) << checked;

    const RunResult doc = RunInfo({"--json", "--check", path}, cwd);
    EXPECT_EQ(doc.status, 10);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(Text(doc.out))) << Text(doc.out);
    const json& notD88 = parsed["not_a_d88_image"];
    ASSERT_TRUE(notD88.is_object()) << parsed.dump();
    EXPECT_EQ(notD88["text"], line);
    // Several reasons, the strongest first, as the text names them.
    ASSERT_GE(notD88["reasons"].size(), 2u);
    EXPECT_EQ(line.rfind("not a D88 image: " + notD88["reasons"][0]["text"].get<std::string>(), 0),
              0u);
    EXPECT_EQ(parsed["check"]["findings"][0]["kind"], "not-d88");
    EXPECT_EQ(parsed["check"]["findings"][0]["text"], line);
}

INSTANTIATE_TEST_SUITE_P(
    InfoNotD88Test, InfoNotD88,
    ::testing::Values(NotD88Case{"raw 2D sector dump", RawSectorDump()},
                      NotD88Case{"E5 fill", Bytes(327680, 0xE5)},
                      NotD88Case{"text file", TextFile()}, NotD88Case{"PNG", Png()},
                      NotD88Case{"tar", Tar()}, NotD88Case{"random bytes", RandomBytes(100000, 1)},
                      NotD88Case{"random bytes, another draw", RandomBytes(5000, 2)}),
    NamedByWhat());

// A zip is an archive now: its member is reported, named with it, and the member is no image.
TEST(InfoNotD88Archive, ZipMemberIsReportedAndIsNoImage) {
    ScratchDir dir;
    const std::string path = dir.Write("file", Zip());
    const RunResult run = RunInfo({path}, dir.Path().string());
    EXPECT_EQ(run.status, 8);
    const std::string out = Text(run.out);
    const std::string name = path + "[readme.txt]";
    EXPECT_EQ(out.rfind("image: " + name + "\n" + name + ": not a D88 image: ", 0), 0u) << out;
}

// The real images, the sample set and what the writer makes, damaged or not: every one a D88
// image. (The check's own cases, each with one fault, are held to this in InfoCheckTest.)
// One byte is "1 byte", in every line that counts bytes.
TEST(InfoNotD88Test, OneByteIsSingular) {
    ScratchDir dir;
    const std::string one = dir.Write("one", Bytes{0x5A});
    Bytes trailing = d88w::WriteImage({d88w::FormattedDisk(2, 16)});
    trailing.push_back(0xE5);
    const std::string more = dir.Write("more.d88", trailing);
    const RunResult info = RunInfo({"--check", one, more}, dir.Path().string());
    const std::string out = Text(info.out);
    for (const std::string& line :
         {one + ": not a D88 image: 1 byte, shorter than one disk header (688 bytes)\n",
          one + ": check: anomaly: image: no complete disk header in the file's 1 byte\n",
          more + ": check: anomaly: image: 1 byte after the last disk (from offset "}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
    }
    EXPECT_EQ(out.find(" 1 bytes"), std::string::npos) << out;
}

TEST(InfoNotD88Test, RealAndWrittenImages) {
    ScratchDir dir;
    RunOptions writer;
    writer.exe = D88CUT_SAMPLE_SET_PATH;
    ASSERT_EQ(RunTool({"set.d88"}, dir.Path().string(), writer).status, 0);
    ASSERT_EQ(RunTool({"--crc-error", "bad.d88"}, dir.Path().string(), writer).status, 0);
    std::vector<std::string> paths = {(dir.Path() / "set.d88").string(),
                                      (dir.Path() / "bad.d88").string()};
    for (const fs::directory_entry& entry : fs::directory_iterator(D88CUT_SAMPLES_DIR)) {
        if (entry.path().extension() == ".d88") {
            paths.push_back(entry.path().string());
        }
    }
    d88w::Disk cut = d88w::CompactSetDisk('A');
    cut.tracks[79].reset();
    d88w::Disk header; // unformatted: its header alone
    d88w::Disk short160 = d88w::CompactSetDisk('B');
    short160.trackTableEntries = 160;
    d88w::Disk meeting = MeetingTracksDisk();
    const std::vector<std::pair<const char*, Bytes>> written = {
        {"formatted.d88", d88w::WriteImage({d88w::FormattedDisk(40, 16)})},
        {"set.d88", d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')})},
        {"cut.d88", d88w::WriteImage({cut})},
        {"header.d88", d88w::WriteImage({header})},
        {"short.d88", d88w::WriteImage({short160})},
        {"meeting.d88", d88w::WriteImage({meeting})},
        {"chain.d88", d88w::WriteImage({ChainDisk(200, 0)})},
        {"oneplace.d88", d88w::WriteImage(std::vector<d88w::Disk>(64, OnePlaceDisk()))},
    };
    for (const auto& [name, bytes] : written) {
        paths.push_back(dir.Write(name, bytes));
    }
    // Cut short: the disk size runs past the end of the file.
    Bytes truncated = d88w::WriteImage({d88w::SetDisk('A')});
    truncated.resize(truncated.size() / 2);
    paths.push_back(dir.Write("truncated.d88", truncated));
    for (const std::string& path : paths) {
        const RunResult info = RunInfo({"--check", "--json", path}, dir.Path().string());
        json parsed;
        ASSERT_NO_THROW(parsed = json::parse(Text(info.out))) << path;
        EXPECT_TRUE(parsed["not_a_d88_image"].is_null()) << path << "\n" << parsed.dump();
        const RunResult text = RunInfo({path}, dir.Path().string());
        EXPECT_EQ(Text(text.out).find("not a D88 image"), std::string::npos) << path;
    }
}

} // namespace
