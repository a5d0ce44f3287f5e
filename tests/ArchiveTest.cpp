// The archive readers: every format and method the programs take, member names in their
// character sets, and the bounds against damaged and hostile archives.
#include "ArchiveFixtures.h"
#include "ArchiveImages.h"
#include "ArchiveReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct Read {
    std::vector<std::string> names;
    std::vector<Bytes> members;
    std::vector<std::string> refused; // GetError() of each refused member
    std::string failed;               // GetError() when the archive failed
};

Read ReadAll(ArchiveReader& reader) {
    Read read;
    ArchiveMember member;
    for (;;) {
        const MemberResult result = reader.ReadMember(member);
        if (result == MemberResult::End) {
            return read;
        }
        if (result == MemberResult::Failed) {
            read.failed = reader.GetError();
            return read;
        }
        if (result == MemberResult::Refused) {
            read.refused.push_back(reader.GetError());
            continue;
        }
        read.names.push_back(member.name);
        read.members.push_back(member.bytes);
    }
}

Read ReadBytes(const Bytes& bytes, const char* format) {
    ArchiveReader reader;
    EXPECT_EQ(reader.OpenMemory(bytes.data(), static_cast<std::int64_t>(bytes.size())),
              ArchiveKind::Archive);
    EXPECT_STREQ(reader.GetFormatName(), format);
    return ReadAll(reader);
}

Bytes Pattern(std::size_t size, int seed) {
    Bytes bytes(size);
    std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

const Bytes kFirst = Pattern(70000, 1);
const Bytes kSecond = Pattern(5, 2);
const std::vector<ArchiveEntry> kTwoFiles = {
    {"disks/", {}, true}, {"disks/first.bin", kFirst}, {"second.txt", kSecond}, {"empty", {}}};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Every method, the members in the archive's order with their very bytes; folders passed over.
TEST(ArchiveTest, EachMethodGivesTheMembersInOrder) {
    struct Case {
        const char* what;
        Bytes archive;
        const char* format;
    };
    const Case cases[] = {
        {"zip stored", MakeArchive(ArchiveFormat::ZipStored, kTwoFiles), "zip"},
        {"zip deflate", MakeArchive(ArchiveFormat::ZipDeflate, kTwoFiles), "zip"},
        {"zip64", MakeArchive(ArchiveFormat::Zip64, kTwoFiles), "zip"},
        {"7z LZMA", MakeArchive(ArchiveFormat::SevenZipLzma, kTwoFiles), "7z"},
        {"7z LZMA2", MakeArchive(ArchiveFormat::SevenZipLzma2, kTwoFiles), "7z"},
        {"LZH level 0", MakeStoredLzh(kTwoFiles, 0), "LZH"},
        {"LZH level 1", MakeStoredLzh(kTwoFiles, 1), "LZH"},
        {"LZH level 2", MakeStoredLzh(kTwoFiles, 2), "LZH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadBytes(c.archive, c.format);
        EXPECT_EQ(read.failed, "");
        EXPECT_EQ(read.names, (std::vector<std::string>{"disks/first.bin", "second.txt", "empty"}));
        ASSERT_EQ(read.members.size(), 3u);
        EXPECT_TRUE(BytesEqual(read.members[0], kFirst));
        EXPECT_TRUE(BytesEqual(read.members[1], kSecond));
        EXPECT_TRUE(read.members[2].empty());
    }
}

TEST(ArchiveTest, GzipFileIsOneMember) {
    const Read read = ReadBytes(MakeArchive(ArchiveFormat::Gzip, {{"set.d88", kFirst}}), "gzip");
    EXPECT_EQ(read.failed, "");
    ASSERT_EQ(read.members.size(), 1u);
    EXPECT_TRUE(BytesEqual(read.members[0], kFirst));
}

// The compressed LZH methods, from archives jlha made (tests/data/archives/README.md).
TEST(ArchiveTest, CompressedLzhMethods) {
    std::string lines;
    for (int i = 0; i < 200; ++i) {
        lines += "A line of text compressed by the archiver.\n";
    }
    for (const char* file : {"text-lh6.lzh", "text-lh7.lzh"}) {
        SCOPED_TRACE(file);
        ArchiveReader reader;
        ASSERT_EQ(reader.OpenFile((std::string(D88CUT_SAMPLES_DIR) + "/archives/" + file).c_str()),
                  ArchiveKind::Archive);
        const Read read = ReadAll(reader);
        EXPECT_EQ(read.failed, "");
        EXPECT_EQ(read.names, std::vector<std::string>{"lines.txt"});
        ASSERT_EQ(read.members.size(), 1u);
        EXPECT_TRUE(BytesEqual(read.members[0], ToBytes(lines)));
    }
    ArchiveReader reader;
    ASSERT_EQ(reader.OpenFile((std::string(D88CUT_SAMPLES_DIR) + "/archives/set-lh5.lzh").c_str()),
              ArchiveKind::Archive);
    const Read read = ReadAll(reader);
    EXPECT_EQ(read.failed, "");
    EXPECT_EQ(read.names, (std::vector<std::string>{"set.d88", "note.txt"}));
    ASSERT_EQ(read.members.size(), 2u);
    EXPECT_TRUE(
        BytesEqual(read.members[0],
                   d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')})));
}

// libarchive's words for a damaged member come back as one line of text: its message for a
// member longer than its header says ends in a newline, which would split the summary's line.
TEST(ArchiveTest, DamageIsSaidOnOneLine) {
    Bytes zip = MakeZerosZip("zeros.d88", 2 << 20, true);
    // The uncompressed size, in the local header (offset 22) and the central one (offset 24).
    auto stateThousand = [&](std::size_t at) {
        const Bytes thousand = {0xE8, 0x03, 0x00, 0x00};
        std::copy(thousand.begin(), thousand.end(), zip.begin() + static_cast<std::ptrdiff_t>(at));
    };
    stateThousand(22);
    for (std::size_t at = 0; at + 4 <= zip.size(); ++at) {
        if (zip[at] == 0x50 && zip[at + 1] == 0x4B && zip[at + 2] == 0x01 && zip[at + 3] == 0x02) {
            stateThousand(at + 24);
        }
    }
    const Read read = ReadBytes(zip, "zip");
    EXPECT_TRUE(read.members.empty());
    ASSERT_NE(read.failed, "");
    EXPECT_EQ(read.failed.rfind("member 'zeros.d88': ", 0), 0u) << read.failed;
    for (const char byte : read.failed) {
        EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << read.failed;
    }
    // Nor the newline shown escaped at its end.
    EXPECT_EQ(read.failed.find("\\x"), std::string::npos) << read.failed;
    EXPECT_NE(read.failed.back(), ' ') << read.failed;
}

// Told by content: an image, text, an empty file and a tar (whose reader is not enabled) are no
// archives, whatever their names.
TEST(ArchiveTest, OtherFilesAreNoArchives) {
    const Bytes tar = [] {
        Bytes block(1024, 0);
        const std::string name = "set.d88";
        std::copy(name.begin(), name.end(), block.begin());
        std::copy_n("ustar", 5, block.begin() + 257);
        return block;
    }();
    const Bytes inputs[] = {d88w::WriteImage({d88w::SetDisk('A')}), ToBytes("PK is not enough\n"),
                            Bytes(), tar, Bytes(3, 0x1F)};
    for (const Bytes& input : inputs) {
        ArchiveReader reader;
        EXPECT_EQ(reader.OpenMemory(input.data(), static_cast<std::int64_t>(input.size())),
                  ArchiveKind::NotArchive);
    }
    ScratchDir dir;
    ArchiveReader reader;
    EXPECT_EQ(reader.OpenFile(dir.Write("set.zip", inputs[0]).c_str()), ArchiveKind::NotArchive);
    EXPECT_EQ(reader.OpenFile((dir.Path() / "absent.zip").string().c_str()),
              ArchiveKind::Unreadable);
}

// Names: UTF-8 where the archive says so, a zip name's bytes where it does not, LZH names as
// code page 932; shown as UTF-8 either way.
TEST(ArchiveTest, EachFormatsCharacterSet) {
    const std::string utf8 = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88"; // ディスク
    const std::string sjis = "\x83\x66\x83\x42\x83\x58\x83\x4E.d88";                 // ディスク
    struct Case {
        const char* what;
        Bytes archive;
        const char* format;
        std::string stored;
    };
    const std::string why = WhyNamesCannotConvert(true);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const Case cases[] = {
        {"zip flagged UTF-8", MakeArchive(ArchiveFormat::ZipDeflate, {{utf8, kSecond}}), "zip",
         utf8},
        {"zip unflagged", MakeArchive(ArchiveFormat::ZipDeflate, {{sjis, kSecond}}, false), "zip",
         sjis},
        {"7z", MakeArchive(ArchiveFormat::SevenZipLzma2, {{utf8, kSecond}}), "7z", utf8},
        {"LZH level 0", MakeStoredLzh({{sjis, kSecond}}, 0), "LZH", utf8},
        {"LZH level 2", MakeStoredLzh({{sjis, kSecond}}, 2), "LZH", utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadBytes(c.archive, c.format);
        EXPECT_EQ(read.failed, "");
        ASSERT_EQ(read.names.size(), 1u);
        EXPECT_EQ(read.names[0], c.stored);
        EXPECT_EQ(MemberNameText(read.names[0]), utf8);
    }
    // Not valid UTF-8 nor Shift_JIS: each byte that starts no character as U+FFFD.
    EXPECT_EQ(MemberNameText("a\xFF"
                             "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(MemberNameText("plain.d88"), "plain.d88");
}

TEST(ArchiveTest, EncryptedMemberIsRefusedAndTheNextFollows) {
    Bytes archive = MakeArchive(ArchiveFormat::ZipEncrypted, {{"secret.d88", kFirst}});
    const Read read = ReadBytes(archive, "zip");
    EXPECT_EQ(read.failed, "");
    EXPECT_TRUE(read.members.empty());
    EXPECT_EQ(read.refused, std::vector<std::string>{"member 'secret.d88' is encrypted"});
}

// 2 GiB of zeros: refused by its stated size before any of it is inflated; unstated, after
// inflating no more than the limit. Either within a second or two.
TEST(ArchiveTest, TwoGibOfZerosIsRefused) {
    for (const bool stated : {true, false}) {
        SCOPED_TRACE(stated ? "size stated" : "size unstated");
        const Bytes bomb = MakeZerosZip("zeros.d88", std::uint64_t{2} << 30, stated);
        EXPECT_LT(bomb.size(), 4u << 20);
        const auto start = std::chrono::steady_clock::now();
        const Read read = ReadBytes(bomb, "zip");
        EXPECT_LT(SecondsSince(start), 10.0); // generous for a sanitizer build
        EXPECT_TRUE(read.members.empty());
        const std::string said = "member 'zeros.d88' is larger than 128 MiB";
        if (stated) {
            EXPECT_EQ(read.refused, std::vector<std::string>{said});
        } else {
            EXPECT_EQ(read.failed, said);
        }
    }
    // At the limit a member is read, past it by one step of the fixture's 1 MiB it is not,
    // whether the size is stated or found by inflating. (The streamed zip has no central
    // directory, which its read misses once the member is read.)
    const std::string past = "member 'zeros.d88' is larger than 128 MiB";
    const auto limit = static_cast<std::uint64_t>(kMaxMemberBytes);
    const Read at = ReadBytes(MakeZerosZip("zeros.d88", limit, true), "zip");
    EXPECT_EQ(at.failed, "");
    ASSERT_EQ(at.members.size(), 1u);
    EXPECT_EQ(at.members[0].size(), limit);
    EXPECT_EQ(ReadBytes(MakeZerosZip("zeros.d88", limit + (1 << 20), true), "zip").refused,
              std::vector<std::string>{past});
    const Read streamedAt = ReadBytes(MakeZerosZip("zeros.d88", limit, false), "zip");
    EXPECT_NE(streamedAt.failed, past);
    EXPECT_NE(streamedAt.failed, "");
    EXPECT_EQ(ReadBytes(MakeZerosZip("zeros.d88", limit + (1 << 20), false), "zip").failed, past);
}

TEST(ArchiveTest, DamagedArchivesFail) {
    const Bytes zip = MakeArchive(ArchiveFormat::ZipDeflate, kTwoFiles);
    const Bytes sevenZip = MakeArchive(ArchiveFormat::SevenZipLzma2, kTwoFiles);
    const Bytes lzh = MakeStoredLzh(kTwoFiles, 2);
    const Bytes gzip = MakeArchive(ArchiveFormat::Gzip, {{"set.d88", kFirst}});
    struct Case {
        const char* what;
        Bytes archive;
    };
    Bytes flipped = zip;
    flipped[200] ^= 0xFF; // inside the first member's deflated data
    const Case cases[] = {
        {"zip cut in half", Bytes(zip.begin(), zip.begin() + zip.size() / 2)},
        {"zip data changed", flipped},
        {"7z cut in half", Bytes(sevenZip.begin(), sevenZip.begin() + sevenZip.size() / 2)},
        {"LZH cut in half", Bytes(lzh.begin(), lzh.begin() + lzh.size() / 2)},
        {"gzip cut in half", Bytes(gzip.begin(), gzip.begin() + gzip.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveReader reader;
        const ArchiveKind kind =
            reader.OpenMemory(c.archive.data(), static_cast<std::int64_t>(c.archive.size()));
        ASSERT_EQ(kind, ArchiveKind::Archive);
        const Read read = ReadAll(reader);
        EXPECT_NE(read.failed, "");
    }
}

TEST(ArchiveTest, EntriesPastTheLimitFail) {
    std::vector<ArchiveEntry> entries(kMaxArchiveEntries + 1, ArchiveEntry{"", {}, true});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = "f" + std::to_string(i) + "/";
    }
    const Read read = ReadBytes(MakeArchive(ArchiveFormat::ZipStored, entries), "zip");
    EXPECT_EQ(read.failed, "more than 4096 entries");
    entries.pop_back();
    EXPECT_EQ(ReadBytes(MakeArchive(ArchiveFormat::ZipStored, entries), "zip").failed, "");
}

// The D88 images of an archive back to back, in its order, the rest passed over: a set split
// into one member a disk is the whole set's image.
TEST(ArchiveTest, SplitSetIsJoined) {
    const Bytes a = d88w::WriteImage({d88w::SetDisk('A')});
    const Bytes b = d88w::WriteImage({d88w::SetDisk('B')});
    const Bytes c = d88w::WriteImage({d88w::SetDisk('C')});
    const Bytes archive = MakeArchive(ArchiveFormat::ZipDeflate, {{"readme.txt", ToBytes("hi\n")},
                                                                  {"diskA.d88", a},
                                                                  {"cover.png", Pattern(900, 3)},
                                                                  {"diskB.d88", b},
                                                                  {"diskC.d88", c}});
    ArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(archive.data(), static_cast<std::int64_t>(archive.size())),
              ArchiveKind::Archive);
    std::vector<std::uint8_t> joined;
    std::string error;
    ASSERT_TRUE(JoinArchiveImages(reader, joined, error)) << error;
    EXPECT_TRUE(BytesEqual(joined, Concat<std::uint8_t>({a, b, c})));
    EXPECT_FALSE(IsD88Image(Pattern(900, 3)));
    EXPECT_TRUE(IsD88Image(a));
}

TEST(ArchiveTest, AnUnreadableMemberFailsTheJoin) {
    const Bytes archive = MakeArchive(ArchiveFormat::ZipEncrypted, {{"diskA.d88", kFirst}});
    ArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(archive.data(), static_cast<std::int64_t>(archive.size())),
              ArchiveKind::Archive);
    std::vector<std::uint8_t> joined;
    std::string error;
    EXPECT_FALSE(JoinArchiveImages(reader, joined, error));
    EXPECT_EQ(error, "member 'diskA.d88' is encrypted");
}
