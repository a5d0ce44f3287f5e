// The file-system readers (fs/) against the real Hu-BASIC and CP/M images beside the project
// and against disks the writer lays out from each system's public description: what each lists,
// the bytes each chain delivers, and the hostile chains bounded and said.
#include "FileSystem.h"
#include "FsLayouts.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>

using namespace testsupport;
using d88w::FileSpec;
using d88w::LogicalDisk;

namespace {

// Shared by all the tests: Detect opens a disk here and Read later takes sectors from it, so Read
// suits the disk detected last.
D88Image g_image;

// The file system of disk 0 of the image at `path`, or nullptr when none is recognised.
const dfs::FileSystem* Detect(const std::string& path) {
    // One static object serves each call, so the returned pointer outlives the function, but the
    // next successful detection overwrites what an earlier pointer shows. Check one disk before
    // loading the next.
    static dfs::FileSystem fs;
    // The order matters: the short circuit keeps a disk from being selected in an image that
    // failed to open, or examined when none was selected.
    if (!g_image.Open(path.c_str()) || !g_image.SelectDisk(0) ||
        !dfs::DetectFileSystem(g_image, fs)) {
        return nullptr;
    }
    return &fs;
}

class FsTest : public ::testing::Test {
protected:
    // Turns the logical disk into an image file and detects it from there, so a test covers the
    // whole path from file to listing. An `order` left empty passes no sector order to ToDisk.
    const dfs::FileSystem* Load(const LogicalDisk& disk, const std::vector<int>& order = {}) {
        // Windows refuses to replace a file that is open: the image of the case before is
        // closed first.
        g_image.Open(nullptr);
        return Detect(m_dir.Write("disk.d88", d88w::WriteImage({d88w::ToDisk(disk, order)})));
    }
    // Returns whatever bytes were delivered even when the read fails; a caller that cares passes
    // `complete` to learn the result. An index past the list throws through at() and so fails the
    // test.
    Bytes Read(const dfs::FileSystem& fs, std::size_t index, bool* complete = nullptr) {
        Bytes bytes;
        const bool read = dfs::ReadFileBytes(g_image, fs, fs.files.at(index), bytes);
        if (complete != nullptr) {
            *complete = read;
        }
        return bytes;
    }
    // Matches the finding's kind exactly and ignores how many there are or which file they
    // concern.
    bool HasFinding(const dfs::FileSystem& fs, const std::string& kind) {
        return std::any_of(fs.findings.begin(), fs.findings.end(),
                           [&](const dfs::Finding& f) { return f.kind == kind; });
    }
    ScratchDir m_dir;
};

// Sets just the five common fields. Date, size, deletion mark, last code and children keep the
// defaults of FileSpec until a test changes them on the returned object.
FileSpec Spec(const Bytes& name, const Bytes& ext, std::uint8_t attribute,
              const std::vector<int>& clusters, const Bytes& data) {
    FileSpec spec;
    spec.name = name;
    spec.ext = ext;
    spec.attribute = attribute;
    spec.clusters = clusters;
    spec.data = data;
    return spec;
}

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // 7 * 256 is a multiple of 256, so without the i / 251 term each 256-byte sector would
        // hold the same bytes. With it, byte 0 is seed and byte 256 is seed + 1, and swapped
        // neighbouring sectors show up in a comparison.
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

// The data of a track of a real image, its sectors by R, read from the file's bytes alone.
Bytes TrackData(const Bytes& file, int track) {
    // The track table starts at 0x20 with four little-endian bytes per track, so the offset of
    // track 2 is read at 0x28.
    std::size_t at = LittleEndian(file, 0x20 + 4 * static_cast<std::size_t>(track), 4);
    // The sector count comes from the header of the track's first sector and is taken to hold for
    // the whole track.
    const std::uint32_t count = LittleEndian(file, at + 4, 2);
    // Slot 0 is there so that R, which counts from 1, can index directly; it stays empty and adds
    // nothing to the output. An R above the count throws in at().
    std::vector<Bytes> byR(count + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = LittleEndian(file, at + 14, 2);
        byR.at(file[at + 2])
            .assign(file.begin() + static_cast<std::ptrdiff_t>(at) + 16,
                    file.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
        // Steps over the 16-byte sector header and the data to the next header; sectors may differ
        // in size.
        at += 16 + size;
    }
    Bytes out;
    // Joining by ascending R undoes any interleave in which the sectors are stored.
    for (const Bytes& sector : byR) {
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

std::string Sample(const char* name) {
    return (std::filesystem::path(D88CUT_SAMPLES_DIR) / name).string();
}

} // namespace

TEST_F(FsTest, RealHuBasicImageListsItsTwoPrograms) {
    const dfs::FileSystem* fs = Detect(Sample("HuBASIC_Format_2D.d88"));
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->kind, dfs::Kind::HuBasic);
    ASSERT_EQ(fs->files.size(), 2u);
    EXPECT_EQ(fs->files[0].name, "StopTheClock.Bas");
    EXPECT_EQ(fs->files[0].type, dfs::Type::Basic);
    EXPECT_EQ(fs->files[0].size, 1346); // recorded
    EXPECT_EQ(fs->files[1].name, "StopTheClock.Asc");
    EXPECT_EQ(fs->files[1].type, dfs::Type::Ascii);
    EXPECT_EQ(fs->files[1].size, 6 * 256); // none recorded: the sectors of its last cluster code
    EXPECT_TRUE(fs->files[0].date.present);
    EXPECT_EQ(fs->files[0].date.month, 2);
    EXPECT_EQ(fs->files[0].date.minute, 33);
    // 80 clusters of 4096 bytes, less two that no file can use and one for each of the two files,
    // whose 1346 and 1536 bytes fit in a cluster apiece.
    EXPECT_EQ(fs->freeBytes, (80 - 4) * 4096);
    EXPECT_TRUE(fs->findings.empty());
    const Bytes file = ReadFileBytes(Sample("HuBASIC_Format_2D.d88"));
    // A cluster is one track of 16 sectors of 256 bytes here, so each program lies whole at the
    // start of its own track.
    const Bytes bas = TrackData(file, 2), asc = TrackData(file, 3);
    EXPECT_TRUE(BytesEqual(Bytes(bas.begin(), bas.begin() + 1346), Read(*fs, 0)));
    EXPECT_TRUE(BytesEqual(Bytes(asc.begin(), asc.begin() + 1536), Read(*fs, 1)));
}

TEST_F(FsTest, RealCpmImageListsItsFilesThroughTheInterleave) {
    const dfs::FileSystem* fs = Detect(Sample("CPM_Format_2D_turboCPM_X1turbo.d88"));
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->kind, dfs::Kind::Cpm);
    ASSERT_EQ(fs->files.size(), 2u);
    EXPECT_EQ(fs->files[0].name, "HOGE.TXT");
    EXPECT_EQ(fs->files[0].size, 128);
    EXPECT_EQ(fs->files[1].name, "WM.COM");
    // CP/M counts a file's length in records of 128 bytes: 120 of them make 15360.
    EXPECT_EQ(fs->files[1].size, 120 * 128);
    const Bytes file = ReadFileBytes(Sample("CPM_Format_2D_turboCPM_X1turbo.d88"));
    const Bytes track4 = TrackData(file, 4);
    // Block 1 is the second half of track 4; blocks 2 to 9 are tracks 5 to 8.
    EXPECT_TRUE(
        BytesEqual(Bytes(track4.begin() + 2048, track4.begin() + 2048 + 128), Read(*fs, 0)));
    // The four tracks hold 16384 bytes, eight blocks of 2048; the file ends 1024 bytes before the
    // end of the last one, hence the cut at 15360 below.
    const Bytes wm = Concat<std::uint8_t>(
        {TrackData(file, 5), TrackData(file, 6), TrackData(file, 7), TrackData(file, 8)});
    EXPECT_TRUE(BytesEqual(Bytes(wm.begin(), wm.begin() + 15360), Read(*fs, 1)));
}

TEST_F(FsTest, DisksOfNoFileSystemAreSaidSo) {
    // 0xE5 also marks an unused CP/M directory entry, so an evenly filled disk can look like an
    // empty CP/M one. None of the three fills may be taken for a file system.
    for (const std::uint8_t fill : {0x00, 0xE5, 0xFF}) {
        SCOPED_TRACE(fill);
        EXPECT_EQ(Load(d88w::BlankLogicalDisk(80, 16, 1, 0x00, fill)), nullptr);
        EXPECT_EQ(Load(d88w::BlankLogicalDisk(154, 8, 3, 0x20, fill)), nullptr);
    }
    EXPECT_EQ(Detect(m_dir.Write("set.d88", d88w::WriteImage({d88w::SetDisk('A')}))), nullptr);
}

TEST_F(FsTest, HuBasicFragmentedDeletedKatakanaEmptyAndMachineCode) {
    // 9000 bytes fill two clusters of 4096 and leave 808 for the third. The clusters are out of
    // order, so the data match only if the reader follows the table.
    FileSpec program = Spec(ToBytes("PROG"), ToBytes("Bas"), 0x02, {7, 3, 12}, Pattern(9000, 1));
    // The digits are read as hexadecimal pairs: 0x87 is the year 1987 and 0x21 the day 21, while
    // the month 3 is the upper half of 0x35.
    program.date = {0x87, 0x35, 0x21, 0x13, 0x45, 0x09};
    FileSpec gone = Spec(ToBytes("GONE"), {}, 0x02, {20}, Pattern(100, 2));
    gone.deleted = true;
    FileSpec kana = Spec(Bytes{0xB1, 0xB2, 0xB3}, {}, 0x04, {21}, Pattern(300, 3));
    kana.size = 0; // no length recorded: whole sectors
    FileSpec code = Spec(ToBytes("GAME"), ToBytes("Bin"), 0x01, {30}, Pattern(4096, 4));
    FileSpec empty = Spec(ToBytes("EMPTY"), {}, 0x04, {31}, {});
    empty.lastCode = 0x80; // one sector: the least the table codes
    const dfs::FileSystem* fs = Load(d88w::HuBasicDisk({program, gone, kana, code, empty}));
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->kind, dfs::Kind::HuBasic);
    // The deleted file is left out and takes no index, so the katakana file, third on the disk,
    // becomes files[1].
    ASSERT_EQ(fs->files.size(), 4u);
    EXPECT_EQ(fs->files[0].name, "PROG.Bas");
    EXPECT_EQ(fs->files[0].date.year, 1987);
    EXPECT_EQ(fs->files[0].date.month, 3);
    EXPECT_EQ(fs->files[0].date.day, 21);
    EXPECT_TRUE(BytesEqual(program.data, Read(*fs, 0)));
    EXPECT_EQ(fs->files[1].name, "\uFF71\uFF72\uFF73"); // ｱｲｳ
    EXPECT_EQ(fs->files[1].rawName[0], 0xB1);
    EXPECT_EQ(fs->files[1].size, 512); // 300 bytes in 2 sectors
    EXPECT_EQ(fs->files[2].type, dfs::Type::Binary);
    EXPECT_TRUE(fs->files[2].addresses);
    EXPECT_EQ(fs->files[3].name, "EMPTY");
    EXPECT_EQ(fs->files[3].size, 256);
    EXPECT_TRUE(fs->findings.empty());
}

TEST_F(FsTest, N88BasicOnEveryMedia) {
    for (const std::uint8_t media : {0x00, 0x10, 0x20}) {
        SCOPED_TRACE(media);
        const d88w::N88Layout l = d88w::N88LayoutOf(media);
        const int clusterBytes = l.sectorsPerCluster * 256;
        // The last 300 bytes need two sectors of the third cluster, whatever the cluster size of
        // the medium.
        FileSpec basic = Spec(ToBytes("HELLO"), ToBytes("BAS"), 0x01, {5, 2, 9},
                              Pattern(2 * clusterBytes + 300, 5));
        FileSpec gone = Spec(ToBytes("OLD"), {}, 0x00, {11}, Pattern(10, 6));
        gone.deleted = true;
        FileSpec kana = Spec(Bytes{0xC3, 0xDE, 0xB0, 0xC0}, {}, 0x90, {12}, Pattern(256, 7));
        const dfs::FileSystem* fs = Load(d88w::N88BasicDisk(media, {basic, gone, kana}));
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(fs->kind, dfs::Kind::N88Basic);
        ASSERT_EQ(fs->files.size(), 2u);
        EXPECT_EQ(fs->files[0].name, "HELLO.BAS");
        EXPECT_EQ(fs->files[0].type, dfs::Type::Basic);
        // Whole sectors: two clusters and the two sectors the last one's code says.
        EXPECT_EQ(fs->files[0].size, 2 * clusterBytes + 512);
        Bytes expected = basic.data;
        // The size counts whole sectors, so the 212 bytes after the data are delivered too; the
        // writer leaves them as 0xFF.
        expected.resize(static_cast<std::size_t>(2 * clusterBytes + 512), 0xFF);
        EXPECT_TRUE(BytesEqual(expected, Read(*fs, 0)));
        EXPECT_EQ(fs->files[1].name, "\uFF83\uFF9E\uFF70\uFF80");
        EXPECT_EQ(fs->files[1].type, dfs::Type::Binary);
        EXPECT_TRUE(fs->files[1].readOnly);
        const int clusters = l.tracks * l.sectorsPerTrack / l.sectorsPerCluster;
        // Where a cluster has more sectors than a track the division gives 0, and max keeps one
        // cluster reserved.
        const int reserved = std::max(1, l.sectorsPerTrack / l.sectorsPerCluster);
        // The 4 covers the three clusters of HELLO and the one of the katakana file. The sum
        // starts as a 64-bit value, as freeBytes is compared in that width.
        EXPECT_EQ(fs->freeBytes, std::int64_t{clusters - reserved - 4 - 1} * clusterBytes);
    }
}

TEST_F(FsTest, FBasicListsItsTypes) {
    // The chain starts at cluster 0, which is an ordinary data cluster here and must not be read
    // as an end or an empty entry.
    FileSpec basic = Spec(ToBytes("GAME"), {}, 0x00, {0, 5}, Pattern(3000, 8));
    FileSpec ascii = Spec(ToBytes("TEXT"), Bytes{0xFF}, 0x01, {7}, Pattern(100, 9));
    FileSpec code = Spec(ToBytes("LOADER"), {}, 0x02, {151}, Pattern(2048, 10));
    FileSpec gone = Spec(ToBytes("GONE"), {}, 0x00, {20}, Pattern(10, 11));
    gone.deleted = true;
    const dfs::FileSystem* fs = Load(d88w::FBasicDisk({basic, ascii, gone, code}));
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->kind, dfs::Kind::FBasic);
    ASSERT_EQ(fs->files.size(), 3u);
    EXPECT_EQ(fs->files[0].type, dfs::Type::Basic);
    // 3000 bytes are one cluster of 2048 and 952 more, which take four sectors of 256: 3072 in
    // all, the last 72 being 0xFF fill.
    EXPECT_EQ(fs->files[0].size, 2048 + 4 * 256);
    Bytes expected = basic.data;
    expected.resize(2048 + 4 * 256, 0xFF);
    EXPECT_TRUE(BytesEqual(expected, Read(*fs, 0)));
    EXPECT_EQ(fs->files[1].type, dfs::Type::Ascii);
    EXPECT_EQ(fs->files[2].name, "LOADER");
    EXPECT_EQ(fs->files[2].type, dfs::Type::Binary);
    EXPECT_TRUE(BytesEqual(code.data, Read(*fs, 2)));
}

TEST_F(FsTest, Fat12OnEachDiskItsBootSectorDescribes) {
    for (const d88w::FatParameters& p : {d88w::kPc98Fat, d88w::k2ddFat, d88w::k144Fat}) {
        SCOPED_TRACE(p.sectors);
        const int cluster = p.sectorsPerCluster * p.bytesPerSector;
        // One cluster and 17 bytes make the file cross into a second cluster that lies before the
        // first. Attribute 0x21 is archive plus read-only.
        FileSpec text =
            Spec(ToBytes("README"), ToBytes("TXT"), 0x21, {5, 3}, Pattern(cluster + 17, 12));
        // Two little-endian words. The time 0x6A20 splits into 13 hours, 17 minutes and 0 seconds;
        // the date 0x1655 into 11 years after 1980, month 2 and day 21.
        text.date = {0x20, 0x6A, 0x55, 0x16}; // 13:17:00 ... 1991-02-21
        // 0x05 stands for a first byte of 0xE5: E5 9F is Shift_JIS's 蝓, 8C CE its 湖.
        FileSpec sjis =
            Spec(Bytes{0x05, 0x9F, 0x8C, 0xCE}, ToBytes("DAT"), 0x01, {9}, Pattern(10, 13));
        FileSpec gone = Spec(ToBytes("GONE"), {}, 0x20, {10}, Pattern(10, 14));
        gone.deleted = true;
        // An empty FAT file owns no cluster, so it has to be listed with size 0 and without a
        // finding.
        FileSpec empty = Spec(ToBytes("EMPTY"), {}, 0x20, {}, {});
        FileSpec inner =
            Spec(ToBytes("INNER"), ToBytes("BIN"), 0x20, {12, 13}, Pattern(cluster + 1, 15));
        FileSpec folder = Spec(ToBytes("SUB"), {}, 0x10, {11}, {});
        folder.children = {inner};
        const dfs::FileSystem* fs = Load(d88w::Fat12Disk(p, {text, sjis, gone, empty, folder}));
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(fs->kind, dfs::Kind::Fat12);
        ASSERT_EQ(fs->files.size(), 5u);
        EXPECT_EQ(fs->files[0].name, "README.TXT");
        EXPECT_EQ(fs->files[0].size, cluster + 17);
        EXPECT_TRUE(BytesEqual(text.data, Read(*fs, 0)));
        EXPECT_EQ(fs->files[0].date.year, 1991);
        EXPECT_EQ(fs->files[0].date.hour, 13);
        EXPECT_EQ(fs->files[1].name, "\u8753\u6E56.DAT"); // 蝓湖
        EXPECT_TRUE(fs->files[1].readOnly);
        EXPECT_EQ(fs->files[2].name, "EMPTY");
        EXPECT_EQ(fs->files[2].size, 0);
        EXPECT_EQ(fs->files[3].type, dfs::Type::Folder);
        // `parent` is an index into the same list, where the folder stands before its contents;
        // FilePath builds the path from it.
        EXPECT_EQ(fs->files[4].parent, 3);
        EXPECT_EQ(dfs::FilePath(*fs, 4), "SUB/INNER.BIN");
        EXPECT_TRUE(BytesEqual(inner.data, Read(*fs, 4)));
        EXPECT_TRUE(fs->findings.empty());
    }
}

TEST_F(FsTest, Fat12WithoutBootParametersOnPc98TakesThe125MbDisk) {
    FileSpec file = Spec(ToBytes("A"), {}, 0x20, {2}, Pattern(1000, 16));
    // The last argument leaves the boot parameters out, so the layout cannot be taken from the
    // boot sector.
    const dfs::FileSystem* fs = Load(d88w::Fat12Disk(d88w::kPc98Fat, {file}, false));
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->files.size(), 1u);
    EXPECT_TRUE(BytesEqual(file.data, Read(*fs, 0)));
}

TEST_F(FsTest, CpmAcrossSeveralEntriesAndInterleaved) {
    // 40000 bytes need 20 blocks of 2048, while the block map of a CP/M directory entry has 16
    // bytes, so the file must be put together from more than one entry.
    FileSpec big = Spec(ToBytes("BIG"), ToBytes("DAT"), 0, {}, Pattern(40000, 17));
    for (int b = 1; b <= 20; ++b) {
        big.clusters.push_back(b == 10 ? 100 : b); // fragmented
    }
    // The top bit of the first extension byte is the CP/M read-only flag. It must set readOnly and
    // still be stripped from the name, which reads RO.TXT.
    FileSpec ro = Spec(ToBytes("RO"), Bytes{'T' | 0x80, 'X', 'T'}, 0, {30}, Pattern(300, 18));
    FileSpec gone = Spec(ToBytes("GONE"), {}, 0, {31}, Pattern(10, 19));
    gone.deleted = true;
    // Names each sector from 1 to 16 once, going back three each time and wrapping round: 1, 14,
    // 11. Data read in plain sector order would come out shuffled.
    const std::vector<int> interleave = {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4};
    const dfs::FileSystem* fs = Load(d88w::CpmDisk({big, ro, gone}), interleave);
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->kind, dfs::Kind::Cpm);
    ASSERT_EQ(fs->files.size(), 2u);
    EXPECT_EQ(fs->files[0].name, "BIG.DAT");
    // 40000 / 128 is 312.5, rounded up to 313 records. The 64 bytes past the data are the writer's
    // 0xE5 fill.
    EXPECT_EQ(fs->files[0].size, 40064); // 313 records
    Bytes expected = big.data;
    expected.resize(40064, 0xE5);
    EXPECT_TRUE(BytesEqual(expected, Read(*fs, 0)));
    EXPECT_EQ(fs->files[1].name, "RO.TXT");
    EXPECT_TRUE(fs->files[1].readOnly);
    EXPECT_EQ(fs->files[1].size, 384);
}

// A CP/M file whose block map runs into another file's block, or whose extent has two entries,
// ends where its map stops being its own: its later blocks never move up into the gap.
TEST_F(FsTest, CpmFileEndsAtABlockOfAnother) {
    const FileSpec first = Spec(ToBytes("FIRST"), {}, 0, {5}, Pattern(2048, 40));
    // Block 6 is its own, block 5 belongs to FIRST. The file therefore keeps 2048 bytes, or eight
    // sectors of 256, and block 7 is not delivered although no other file claims it.
    FileSpec crossed = Spec(ToBytes("CROSSED"), {}, 0, {6, 5, 7}, Pattern(3 * 2048, 41));
    const dfs::FileSystem* fs = Load(d88w::CpmDisk({first, crossed}));
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->files.size(), 2u);
    EXPECT_TRUE(fs->files[1].damaged);
    EXPECT_EQ(fs->files[1].size, 2048);
    EXPECT_EQ(fs->files[1].sectors.size(), 8u);

    // Both entries carry the same name and the same extent number but different blocks, so they
    // give one damaged file rather than two files.
    const FileSpec twice = Spec(ToBytes("TWICE"), {}, 0, {9}, Pattern(100, 42));
    fs = Load(d88w::CpmDisk({twice, Spec(ToBytes("TWICE"), {}, 0, {10}, Pattern(100, 43))}));
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(fs->files.size(), 1u);
    EXPECT_TRUE(fs->files[0].damaged);
    EXPECT_TRUE(HasFinding(*fs, "extent-twice"));
}

TEST_F(FsTest, FullDisksHaveNoFreeSpace) {
    FileSpec all = Spec(ToBytes("ALL"), {}, 0x02, {}, {});
    // Clusters 2 to 79 are all that a file can occupy, 78 in number, so nothing stays free.
    for (int c = 2; c < 80; ++c) {
        all.clusters.push_back(c);
    }
    all.data = Pattern(78 * 4096, 20);
    // With no length recorded, the size has to come from the chain itself: 78 * 4096.
    all.size = 0;
    const dfs::FileSystem* fs = Load(d88w::HuBasicDisk({all}));
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->freeBytes, 0);
    EXPECT_EQ(fs->files[0].size, 78 * 4096);
    EXPECT_TRUE(BytesEqual(all.data, Read(*fs, 0)));
}

// Chains that loop, cross, run into free clusters or past the disk: each file ends where its
// chain goes wrong, with a finding, and no file delivers another's bytes.
TEST_F(FsTest, HostileChainsAreBoundedAndSaid) {
    struct Case {
        const char* what;
        std::vector<int> first, second;
        int lastCode; // the first file's last cluster's entry, if not -1
        const char* kind;
        std::size_t firstSectors; // what the first file keeps
    };
    // A cluster is 16 sectors. The loop 4, 5, 4 keeps both clusters, thus 32. In the last three
    // cases cluster 4 alone is kept: the next is another file's, lies past the 80 clusters (0x7E
    // is 126), or has an entry that says it is free.
    const Case cases[] = {
        {"loop", {4, 5}, {9}, 4, "chain-loop", 32},
        {"self-loop", {6}, {9}, 6, "chain-loop", 16},
        {"cross-link", {4, 9}, {9}, -1, "cross-link", 16},
        {"past the disk", {4, 0x7E}, {9}, -1, "chain-past-disk", 16},
        {"free cluster", {4, 40}, {9}, 0x00, "chain-free-cluster", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSpec first = Spec(ToBytes("FIRST"), {}, 0x04, c.first, Pattern(3 * 4096, 21));
        first.size = 0;
        FileSpec second = Spec(ToBytes("SECOND"), {}, 0x04, c.second, Pattern(4096, 22));
        second.size = 0;
        // The second file's chain is written first so that a cross-link finds cluster 9 taken.
        LogicalDisk disk = d88w::HuBasicDisk({second, first});
        if (c.lastCode >= 0) {
            // The table has one byte per cluster, at the offset of the cluster's number, so this
            // replaces the end code of the chain's last cluster.
            disk.PutByte(d88w::kHuBasicFatSector, c.first.back(),
                         static_cast<std::uint8_t>(c.lastCode));
        }
        const dfs::FileSystem* fs = Load(disk);
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(fs->files.size(), 2u);
        // The files are listed in the order they were written: SECOND is files[0] and FIRST, the
        // broken one, files[1].
        const dfs::File& broken = fs->files[1];
        EXPECT_TRUE(broken.damaged);
        EXPECT_TRUE(HasFinding(*fs, c.kind));
        EXPECT_EQ(broken.sectors.size(), c.firstSectors);
        // No sector of the damaged file is one of the other file's.
        for (const std::int32_t s : broken.sectors) {
            EXPECT_EQ(std::count(fs->files[0].sectors.begin(), fs->files[0].sectors.end(), s), 0);
        }
    }
}

TEST_F(FsTest, A12BitChainThatLoopsOrLeavesTheDiskEnds) {
    const d88w::FatParameters p = d88w::k2ddFat;
    FileSpec file = Spec(ToBytes("LOOP"), {}, 0x20, {2, 3, 4}, Pattern(3000, 23));
    // A recorded size this large cannot end the file early, so the reader has to stop because of
    // the chain.
    file.size = 100000; // more than any chain here holds
    // The last entry in turn points back to the chain's start, beyond the disk, to a free cluster,
    // and holds the FAT mark for a bad cluster.
    for (const int last : {2, 0xF00, 0x000, 0xFF7}) {
        SCOPED_TRACE(last);
        LogicalDisk disk = d88w::Fat12Disk(p, {file});
        // Both copies get the same value; if they differed, the disk would be judged unsound and
        // list no file, and the chain would go untested.
        for (int copy = 0; copy < 2; ++copy) {
            d88w::SetFat12Entry(disk, p, copy, 4, last);
        }
        const dfs::FileSystem* fs = Load(disk);
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(fs->files.size(), 1u);
        EXPECT_TRUE(fs->files[0].damaged);
        // An upper bound: however the chain goes wrong, no more than its three clusters of 1024
        // bytes may count.
        EXPECT_LE(fs->files[0].size, 3 * 1024);
        EXPECT_FALSE(fs->findings.empty());
    }
}

TEST_F(FsTest, StructuresThatDisagreeListNothing) {
    FileSpec file = Spec(ToBytes("A"), {}, 0x20, {2}, Pattern(100, 24));
    LogicalDisk fat = d88w::Fat12Disk(d88w::k2ddFat, {file});
    // Changes one copy, at an entry that the file in cluster 2 does not use: a difference anywhere
    // in the table is enough. The system is still recognised, but marked unsound and listed empty.
    d88w::SetFat12Entry(fat, d88w::k2ddFat, 1, 7, 0xFFF);
    const dfs::FileSystem* fs = Load(fat);
    ASSERT_NE(fs, nullptr);
    EXPECT_FALSE(fs->sound);
    EXPECT_TRUE(fs->files.empty());
    EXPECT_TRUE(HasFinding(*fs, "fat-copies-differ"));

    LogicalDisk n88 =
        d88w::N88BasicDisk(0x00, {Spec(ToBytes("A"), {}, 0x01, {3}, Pattern(10, 25))});
    // Here the altered entry is the one of the file's own cluster, 3.
    n88.PutByte(d88w::N88FatSector(0x00, 2), 3, 0xFF);
    fs = Load(n88);
    ASSERT_NE(fs, nullptr);
    EXPECT_FALSE(fs->sound);
    EXPECT_TRUE(fs->files.empty());
}

TEST_F(FsTest, ASizeTheChainCannotHoldIsSaid) {
    FileSpec file = Spec(ToBytes("LONG"), {}, 0x02, {5}, Pattern(100, 26));
    // 100 bytes take one sector, so the chain backs 256 bytes of the 60000 claimed, and the listed
    // size falls to that.
    file.size = 60000;
    const dfs::FileSystem* fs = Load(d88w::HuBasicDisk({file}));
    ASSERT_NE(fs, nullptr);
    EXPECT_TRUE(HasFinding(*fs, "size-past-chain"));
    EXPECT_EQ(fs->files[0].size, 256);
}

TEST_F(FsTest, AnUnreadableSectorIsNoFile) {
    FileSpec file = Spec(ToBytes("PROG"), {}, 0x02, {5}, Pattern(1000, 27));
    // Built by hand instead of through Load, because the sector has to be taken out after the
    // logical disk has become sectors.
    d88w::Disk disk = d88w::ToDisk(d88w::HuBasicDisk({file}));
    // Cluster 5 is track 5. Its second sector is the second of the four that the 1000 bytes
    // occupy, so one sector comes before the gap.
    d88w::RemoveSector(disk, 5, 2);
    const dfs::FileSystem* fs = Detect(m_dir.Write("cut.d88", d88w::WriteImage({disk})));
    ASSERT_NE(fs, nullptr);
    // Starts as true, so that the false checked below must come from the read.
    bool complete = true;
    const Bytes bytes = Read(*fs, 0, &complete);
    EXPECT_FALSE(complete);
    // Delivery stops at the gap: the two readable sectors behind it are not joined to the first.
    EXPECT_EQ(bytes.size(), 256u);
}

TEST_F(FsTest, Fat12FoldersNestNoDeeperThanTheLimit) {
    // 40 folders, each in the one before: the 33rd is listed, its entries are not.
    FileSpec deepest = Spec(ToBytes("LEAF"), ToBytes("TXT"), 0x20, {100}, Pattern(10, 28));
    FileSpec folder = deepest;
    // Builds from the inside out: D39 wraps the leaf, and each pass wraps the folder made before,
    // until D0 is outermost. Each level has a cluster of its own, 2 to 41, clear of the leaf's
    // 100.
    for (int level = 39; level >= 0; --level) {
        FileSpec outer = Spec(ToBytes("D" + std::to_string(level)), {}, 0x10, {2 + level}, {});
        outer.children = {folder};
        folder = outer;
    }
    const dfs::FileSystem* fs = Load(d88w::Fat12Disk(d88w::k144Fat, {folder}));
    ASSERT_NE(fs, nullptr);
    // D0 to D32. The deeper folders and the leaf are missing from the list, and the finding
    // reports why.
    EXPECT_EQ(fs->files.size(), 33u);
    EXPECT_TRUE(HasFinding(*fs, "folder-too-deep"));
    EXPECT_EQ(dfs::FilePath(*fs, 2), "D0/D1/D2");
}
