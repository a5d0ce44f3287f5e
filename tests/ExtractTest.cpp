// d88cut --extract run as a user runs it: the real Hu-BASIC and CP/M images' files, the
// writer's disks of several systems into disk0, disk1, ..., folders, names made safe on the
// host, planted links never followed, and the status.
#include "ArchiveFixtures.h"
#include "FsLayouts.h"
#include "ToolRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

using namespace testsupport;
namespace fsys = std::filesystem;

namespace {

std::string Sample(const char* name) {
    return (fsys::path(D88CUT_SAMPLES_DIR) / name).string();
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

d88w::FileSpec Spec(const Bytes& name, const Bytes& ext, std::uint8_t attribute,
                    std::vector<int> clusters, std::size_t size, std::uint8_t fill) {
    d88w::FileSpec spec;
    spec.name = name;
    spec.ext = ext;
    spec.attribute = attribute;
    spec.clusters = std::move(clusters);
    spec.data = Bytes(size, fill);
    return spec;
}

// Every name below `dir`, relative to it, folders ending in '/'.
std::set<std::string> Tree(const fsys::path& dir) {
    std::set<std::string> names;
    for (auto it = fsys::recursive_directory_iterator(dir);
         it != fsys::recursive_directory_iterator(); ++it) {
        const std::string name = fsys::relative(it->path(), dir).generic_string();
        names.insert(it->is_directory() && !it->is_symlink() ? name + "/" : name);
    }
    return names;
}

} // namespace

TEST(ExtractTest, WritesTheRealHuBasicImagesFilesWithTheirDates) {
    ScratchDir dir;
    const RunResult run =
        RunTool({"--extract", "-C", "out", Sample("HuBASIC_Format_2D.d88")}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    EXPECT_EQ(Text(run.out),
              Text(ConsoleLines({"extracting StopTheClock.Bas", "extracting StopTheClock.Asc"})));
    EXPECT_EQ(Tree(dir.Path() / "out"),
              (std::set<std::string>{"StopTheClock.Bas", "StopTheClock.Asc"}));
    const Bytes image = ReadFileBytes(Sample("HuBASIC_Format_2D.d88"));
    const Bytes bas = ReadFileBytes(dir.Path() / "out" / "StopTheClock.Bas");
    ASSERT_EQ(bas.size(), 1346u);
    // Cluster 2 is track 2, stored in order from the first track's offset on.
    const std::size_t track2 = LittleEndian(image, 0x20 + 8, 4);
    for (std::size_t i = 0; i < bas.size(); ++i) {
        ASSERT_EQ(bas[i], image[track2 + (i / 256) * (256 + 16) + 16 + i % 256]) << i;
    }
    struct stat info {};
    ASSERT_EQ(stat((dir.Path() / "out" / "StopTheClock.Bas").c_str(), &info), 0);
    std::tm tm{};
    const std::time_t when = info.st_mtime;
    localtime_r(&when, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2022);
    EXPECT_EQ(tm.tm_hour, 21);
    EXPECT_EQ(tm.tm_min, 33);
}

TEST(ExtractTest, NamedFilesOnlyAndAMissingNameSaid) {
    ScratchDir dir;
    const RunResult run =
        RunTool({"--extract", Sample("CPM_Format_2D_turboCPM_X1turbo.d88"), "WM.COM", "NOPE.TXT"},
                dir.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"WM.COM"});
    EXPECT_EQ(ReadFileBytes(dir.Path() / "WM.COM").size(), 15360u);
    EXPECT_NE(Text(run.err).find("'NOPE.TXT': no such file on the disks"), std::string::npos);
}

TEST(ExtractTest, SeveralDisksGoIntoFoldersOfTheirIndexAndFoldersBecomeFolders) {
    ScratchDir dir;
    d88w::FileSpec inner = Spec(ToBytes("INNER"), ToBytes("BIN"), 0x20, {3}, 700, 0x33);
    d88w::FileSpec folder = Spec(ToBytes("SUB"), {}, 0x10, {2}, 0, 0);
    folder.children = {inner};
    const Bytes image = d88w::WriteImage(
        {d88w::ToDisk(d88w::HuBasicDisk({Spec(ToBytes("A"), ToBytes("Bas"), 0x02, {4}, 10, 0x11)})),
         d88w::SetDisk('B'), d88w::ToDisk(d88w::Fat12Disk(d88w::k2ddFat, {folder}))});
    const std::string path = dir.Write("set.d88", image);
    const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    EXPECT_EQ(Tree(dir.Path() / "out"),
              (std::set<std::string>{"disk0/", "disk0/A.Bas", "disk2/", "disk2/SUB/",
                                     "disk2/SUB/INNER.BIN"}));
    EXPECT_TRUE(
        BytesEqual(Bytes(700, 0x33), ReadFileBytes(dir.Path() / "out/disk2/SUB/INNER.BIN")));
    EXPECT_TRUE(BytesEqual(Bytes(10, 0x11), ReadFileBytes(dir.Path() / "out/disk0/A.Bas")));
}

// An archive is read as d88cut reads it to cut the set: its D88 images back to back, the rest
// passed over, so that its disks' files come out as those of the plain images. One that cannot
// be read in full is said as such, and the archive at an output name is never replaced.
TEST(ExtractTest, AnArchivesImagesAreExtractedAsOneImage) {
    ScratchDir dir;
    const Bytes hu = ReadFileBytes(Sample("HuBASIC_Format_2D.d88"));
    const Bytes cpm = ReadFileBytes(Sample("CPM_Format_2D_turboCPM_X1turbo.d88"));
    const Bytes zip =
        MakeArchive(ArchiveFormat::ZipDeflate,
                    {{"cpm.d88", cpm}, {"readme.txt", ToBytes("hello")}, {"hu.d88", hu}});
    const std::string path = dir.Write("disks.zip", zip);
    const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    EXPECT_EQ(Tree(dir.Path() / "out"),
              (std::set<std::string>{"disk0/", "disk0/HOGE.TXT", "disk0/WM.COM", "disk1/",
                                     "disk1/StopTheClock.Bas", "disk1/StopTheClock.Asc"}));
    const RunResult plain =
        RunTool({"--extract", "-C", "plain", Sample("HuBASIC_Format_2D.d88")}, dir.Path().string());
    ASSERT_EQ(plain.status, 0) << Text(plain.err);
    for (const char* name : {"StopTheClock.Bas", "StopTheClock.Asc"}) {
        EXPECT_TRUE(BytesEqual(ReadFileBytes(dir.Path() / "plain" / name),
                               ReadFileBytes(dir.Path() / "out/disk1" / name)))
            << name;
    }

    const Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(zip.size() / 2));
    const RunResult damaged =
        RunTool({"--extract", "-C", "cut", dir.Write("cut.zip", cut)}, dir.Path().string());
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(Text(damaged.err).find("d88cut: cannot read '"), std::string::npos)
        << Text(damaged.err);
    EXPECT_FALSE(fsys::exists(dir.Path() / "cut"));

    const Bytes one = MakeArchive(ArchiveFormat::Gzip, {{"hu.d88", hu}});
    ASSERT_TRUE(fsys::create_directory(dir.Path() / "here"));
    dir.Write("here/StopTheClock.Bas", one);
    const RunResult same =
        RunTool({"--extract", "StopTheClock.Bas"}, (dir.Path() / "here").string());
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(Text(same.err).find("that name is the image being read"), std::string::npos)
        << Text(same.err);
    EXPECT_TRUE(BytesEqual(one, ReadFileBytes(dir.Path() / "here/StopTheClock.Bas")));
    EXPECT_TRUE(fsys::exists(dir.Path() / "here/StopTheClock.Asc"));
}

// Whatever an entry's name holds, every file lands in DIR under a name the host takes, and two
// that come out alike are kept apart.
TEST(ExtractTest, NamesAreMadeSafe) {
    struct Case {
        Bytes name, ext;
        const char* written;
    };
    const Case cases[] = {
        // The X1's set has no backslash: 0x5C is its yen sign, and a control byte no character.
        {ToBytes("../../x"), {}, ".._.._x"},
        {ToBytes("a/b\\c"), {}, "a_b\u00A5c"},
        {ToBytes("CON"), {}, "_CON"},
        {ToBytes("aux"), ToBytes("Bas"), "_aux.Bas"},
        {ToBytes("."), {}, "_"},
        {ToBytes(".."), {}, "__"},
        {Bytes{0x1B, '[', '2', 'J'}, {}, "\uFFFD[2J"},
        {ToBytes("SAME"), {}, "SAME"},
        {ToBytes("same"), {}, "same~1"},
        {Bytes{0xB6, 0xC5}, {}, "\uFF76\uFF85"},
        {ToBytes("a:b*?"), ToBytes("<>|"), "a_b__.___"},
        // Windows drops the spaces before the extension: still the device.
        {ToBytes("NUL .X"), {}, "_NUL .X"},
        {ToBytes("lpt0"), ToBytes("Bas"), "_lpt0.Bas"},
        {ToBytes("CONIN$"), {}, "_CONIN$"},
        {ToBytes("conout$"), ToBytes("X"), "_conout$.X"},
        {ToBytes("COMA"), {}, "COMA"},
    };
    std::vector<d88w::FileSpec> files;
    int cluster = 4;
    for (const Case& c : cases) {
        files.push_back(Spec(c.name, c.ext, 0x02, {cluster++}, 5, 0x41));
    }
    ScratchDir dir;
    const std::string path =
        dir.Write("names.d88", d88w::WriteImage({d88w::ToDisk(d88w::HuBasicDisk(files))}));
    const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    std::set<std::string> expected;
    for (const Case& c : cases) {
        expected.insert(c.written);
    }
    EXPECT_EQ(Tree(dir.Path() / "out"), expected);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"names.d88", "out"}));
}

// A link planted where a folder goes is not followed: nothing is written outside DIR.
TEST(ExtractTest, APlantedLinkIsNeverFollowed) {
    ScratchDir dir;
    ScratchDir outside;
    const Bytes image = d88w::WriteImage(
        {d88w::ToDisk(d88w::HuBasicDisk({Spec(ToBytes("A"), {}, 0x02, {4}, 10, 0x11)})),
         d88w::ToDisk(d88w::HuBasicDisk({Spec(ToBytes("B"), {}, 0x02, {4}, 10, 0x22)}))});
    const std::string path = dir.Write("two.d88", image);
    fsys::create_directory(dir.Path() / "out");
    fsys::create_directory_symlink(outside.Path(), dir.Path() / "out" / "disk0");
    fsys::create_symlink(outside.Path() / "victim", dir.Path() / "out" / "disk1");
    const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(outside.Names().empty());
    EXPECT_NE(Text(run.err).find("not written: disk0/A"), std::string::npos) << Text(run.err);
    EXPECT_NE(Text(run.err).find("not written: disk1/B"), std::string::npos) << Text(run.err);

    // A link at a file's own name is replaced, its target left alone.
    ScratchDir single;
    const std::string one =
        single.Write("one.d88", d88w::WriteImage({d88w::ToDisk(d88w::HuBasicDisk(
                                    {Spec(ToBytes("A"), {}, 0x02, {4}, 10, 0x11)}))}));
    fsys::create_symlink(outside.Path() / "target", single.Path() / "A");
    const RunResult replaced = RunTool({"--extract", one}, single.Path().string());
    EXPECT_EQ(replaced.status, 0) << Text(replaced.err);
    EXPECT_FALSE(fsys::is_symlink(single.Path() / "A"));
    EXPECT_TRUE(outside.Names().empty());
}

TEST(ExtractTest, ADamagedChainIsWrittenInPartAndSaid) {
    ScratchDir dir;
    d88w::LogicalDisk disk =
        d88w::HuBasicDisk({Spec(ToBytes("LOOP"), {}, 0x04, {4, 5}, 8192, 0x55)});
    disk.PutByte(d88w::kHuBasicFatSector, 5, 4);
    const std::string path = dir.Write("loop.d88", d88w::WriteImage({d88w::ToDisk(disk)}));
    const RunResult run = RunTool({"--extract", path}, dir.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "LOOP").size(), 8192u);
    EXPECT_NE(Text(run.err).find("LOOP: written in part"), std::string::npos);
}

TEST(ExtractTest, NoFileSystemAndNoImageAreSaid) {
    ScratchDir dir;
    const std::string path = dir.Write("set.d88", d88w::WriteImage({d88w::SetDisk('A')}));
    const RunResult none = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(Text(none.err).find("no disk holds a file system"), std::string::npos);
    EXPECT_FALSE(fsys::exists(dir.Path() / "out"));
    const RunResult usage = RunTool({"--extract"}, dir.Path().string());
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(Text(usage.err).find("Usage: d88cut --extract"), std::string::npos);
}

// Entries a directory cannot list are files not written: a folder too deep to read, a folder
// whose chain is broken, a directory sector that cannot be read. Each is said, status 1.
TEST(ExtractTest, EntriesThatCannotBeListedAreSaid) {
    d88w::FileSpec deep = Spec(ToBytes("LEAF"), ToBytes("TXT"), 0x20, {100}, 10, 0x44);
    for (int level = 39; level >= 0; --level) {
        d88w::FileSpec outer =
            Spec(ToBytes("D" + std::to_string(level)), {}, 0x10, {2 + level}, 0, 0);
        outer.children = {deep};
        deep = outer;
    }
    d88w::FileSpec broken = Spec(ToBytes("SUB"), {}, 0x10, {2}, 0, 0);
    broken.children = {Spec(ToBytes("IN"), {}, 0x20, {3}, 10, 0x45)};
    d88w::LogicalDisk brokenDisk = d88w::Fat12Disk(d88w::k2ddFat, {broken});
    for (int copy = 0; copy < 2; ++copy) {
        d88w::SetFat12Entry(brokenDisk, d88w::k2ddFat, copy, 2, 0xFF7); // a bad cluster
    }
    std::vector<d88w::FileSpec> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(Spec(ToBytes("F" + std::to_string(i)), {}, 0x20, {2 + i}, 10, 0x46));
    }
    // The root's second sector (logical 8: track 0, R 9) gone: files F16 to F19 with it.
    d88w::Disk unreadable = d88w::ToDisk(d88w::Fat12Disk(d88w::k2ddFat, many));
    d88w::RemoveSector(unreadable, 0, 9);
    const struct {
        d88w::Disk disk;
        const char* said;
    } cases[] = {
        {d88w::ToDisk(d88w::Fat12Disk(d88w::k144Fat, {deep})), "D32"},
        {d88w::ToDisk(brokenDisk), "SUB"},
        {unreadable, "disk 0: FAT12: the entries of a directory are not all listed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ScratchDir dir;
        const std::string path = dir.Write("disk.d88", d88w::WriteImage({c.disk}));
        const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
        EXPECT_EQ(run.status, 1) << Text(run.err);
        EXPECT_NE(Text(run.err).find(c.said), std::string::npos) << Text(run.err);
    }
}

// Windows and macOS fold the case of more than ASCII: full-width Latin, Greek and Cyrillic
// letters, which Shift_JIS names hold, are told apart as their ASCII counterparts are.
TEST(ExtractTest, NamesAlikeButForTheirCaseAreKeptApart) {
    const Bytes names[] = {{0x82, 0x60}, {0x82, 0x81}, {0x83, 0x9F},
                           {0x83, 0xBF}, {0x84, 0x40}, {0x84, 0x70}};
    std::vector<d88w::FileSpec> files;
    int cluster = 2;
    for (const Bytes& name : names) {
        files.push_back(Spec(name, {}, 0x20, {cluster++}, 5, 0x47));
    }
    ScratchDir dir;
    const std::string path = dir.Write(
        "case.d88", d88w::WriteImage({d88w::ToDisk(d88w::Fat12Disk(d88w::k2ddFat, files))}));
    const RunResult run = RunTool({"--extract", "-C", "out", path}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    EXPECT_EQ(Tree(dir.Path() / "out"), (std::set<std::string>{"\uFF21", "\uFF41~1", "\u0391",
                                                               "\u03B1~1", "\u0410", "\u0430~1"}));
}

// A folder named is extracted with everything in it, as tar extracts one.
TEST(ExtractTest, ANamedFolderBringsItsFiles) {
    d88w::FileSpec folder = Spec(ToBytes("SUB"), {}, 0x10, {2}, 0, 0);
    folder.children = {Spec(ToBytes("IN"), ToBytes("TXT"), 0x20, {3}, 10, 0x48)};
    ScratchDir dir;
    const std::string path = dir.Write(
        "sub.d88", d88w::WriteImage({d88w::ToDisk(d88w::Fat12Disk(
                       d88w::k2ddFat, {folder, Spec(ToBytes("OUT"), {}, 0x20, {4}, 10, 0x49)}))}));
    const RunResult run = RunTool({"--extract", "-C", "out", path, "SUB"}, dir.Path().string());
    EXPECT_EQ(run.status, 0) << Text(run.err);
    EXPECT_EQ(Tree(dir.Path() / "out"), (std::set<std::string>{"SUB/", "SUB/IN.TXT"}));
}
