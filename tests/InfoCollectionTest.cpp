// d88info on many images in one run, as a collection is kept: each report in turn with every line
// attributable, one line an image with --summary, JSON Lines, folders with -r whose every entry
// is said and counted, a status of bits every image adds to, and UTF-8 text throughout.
#include "InfoSupport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace testsupport;
using d88w::Disk;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The images a collection holds, one of each kind.
Bytes WholeSet() {
    return d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')});
}

// Disk A whose MUS00 breaks off after 3584 bytes: d88cut cuts the rest and exits 0.
Bytes ShortMus00() {
    Disk disk = d88w::CompactSetDisk('A');
    d88w::RemoveSector(disk, 74, 2);
    return d88w::WriteImage({disk});
}

// A formatted disk of no set, with bytes after it: an anomaly under --check, nothing else.
Bytes TrailingBytes() {
    Bytes bytes = d88w::WriteImage({d88w::FormattedDisk(2, 16)});
    bytes.insert(bytes.end(), 100, 0xE5);
    return bytes;
}

// The start of a PNG: shorter than one disk header.
Bytes SmallPng() {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(128, 0x5A);
    return png;
}

class InfoCollectionTest : public ::testing::Test {
protected:
    std::string Cwd() const { return m_work.Path().string(); }
    ScratchDir m_dir;
    ScratchDir m_work;
};

// A folder as a user keeps one: a whole set, a Disk A that is not cut in full, a disk of no set,
// a PNG, an empty file, a subfolder, and links that are not followed. One line an entry, sorted,
// then the count, whose parts add up; the status holds the bit of each kind of image.
TEST_F(InfoCollectionTest, SummaryOfAFolder) {
    const fs::path dir = m_dir.Path() / "disks";
    fs::create_directories(dir / "sub");
    const std::string d = dir.string();
    m_dir.Write("disks/set.d88", WholeSet());
    m_dir.Write("disks/Short.d88", ShortMus00());
    m_dir.Write("disks/plain.d88", d88w::WriteImage({d88w::FormattedDisk(2, 16)}));
    m_dir.Write("disks/cover.png", SmallPng());
    m_dir.Write("disks/empty", {});
    m_dir.Write("disks/sub/again.d88", WholeSet());
    fs::create_symlink(dir / "set.d88", dir / "link.d88");
    fs::create_directory_symlink(dir / "sub", dir / "linked-folder");

    const RunResult info = RunInfo({"--summary", "-r", d}, Cwd());
    EXPECT_EQ(info.status, 4 | 8) << Text(info.err);
    const std::string wholeSet = ": D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), "
                                 "Disk B (disk 1), Disk C (disk 2); Disk A cut in full\n";
    EXPECT_EQ(d +
                  "/Short.d88: D88 image, 1 disk (2D, 22,176 bytes): Disk A (disk 0); Disk A not "
                  "cut in full: MUS00 only 3584 of 4608 bytes readable\n" +
                  d +
                  "/cover.png: not a D88 image: 128 bytes, shorter than one disk header (688 "
                  "bytes)\n" +
                  d + "/empty: not a D88 image: the file is empty\n" + d +
                  "/link.d88: symbolic link, not followed\n" + d +
                  "/linked-folder: symbolic link, not followed\n" + d +
                  "/plain.d88: D88 image, 1 disk (2D, 18,096 bytes), no disk of the set; d88cut's "
                  "walk ends at disk 0 (no identification sector)\n" +
                  d + "/set.d88" + wholeSet + d + "/sub/again.d88" + wholeSet +
                  "total: 8 images: 4 D88 images (3 with Disk A, 1 of them not cut in full), 2 not "
                  "D88 images, 0 not opened, 2 not followed, 0 not read\n",
              Text(info.out));
    EXPECT_TRUE(info.err.empty()) << Text(info.err);

    // With the check, each line gives its counts, and the count line the images with anomalies.
    const RunResult checked = RunInfo({"-s", "--check", d + "/Short.d88", d + "/set.d88"}, Cwd());
    EXPECT_EQ(checked.status, 4 | 2);
    EXPECT_EQ(d +
                  "/Short.d88: D88 image, 1 disk (2D, 22,176 bytes): Disk A (disk 0); Disk A not "
                  "cut in full: MUS00 only 3584 of 4608 bytes readable; check: 1 anomaly, 0 "
                  "notes\n" +
                  d + "/set.d88" + wholeSet.substr(0, wholeSet.size() - 1) +
                  "; check: 0 anomalies, 0 notes\n"
                  "total: 2 images: 2 D88 images (2 with Disk A, 1 of them not cut in full), 0 not "
                  "D88 images, 0 not opened, 0 not followed, 0 not read; 1 with anomalies\n",
              Text(checked.out));
}

// What is neither file nor folder is no image in a folder: said, counted and not read, and the
// run goes on; a folder named without -r is a file that cannot be opened, as before.
TEST_F(InfoCollectionTest, FolderEntriesThatAreNoFiles) {
    const fs::path dir = m_dir.Path() / "disks";
    fs::create_directories(dir);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    m_dir.Write("disks/set.d88", WholeSet());
    const RunResult info = RunInfo({"-s", "-r", dir.string()}, Cwd());
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(dir.string() + "/fifo: not a regular file, not read\n" + dir.string() +
                  "/set.d88: D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), Disk B "
                  "(disk 1), Disk C (disk 2); Disk A cut in full\n"
                  "total: 2 images: 1 D88 image (1 with Disk A, 0 of them not cut in full), 0 not "
                  "D88 images, 0 not opened, 0 not followed, 1 not read\n",
              Text(info.out));
    EXPECT_EQ("", Text(info.err));

    // The full report says them too, in its lines; JSON Lines keep to documents, and the
    // entries not read are said beside them on standard error.
    const RunResult text = RunInfo({"-r", dir.string()}, Cwd());
    EXPECT_EQ(
        Text(text.out).rfind(dir.string() + "/fifo: not a regular file, not read\nimage: ", 0), 0u)
        << Text(text.out);
    // The summary's JSON Lines as the report's: a link and a FIFO said on standard error only.
    fs::create_symlink(dir / "set.d88", dir / "link.d88");
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"--json"}, std::vector<std::string>{"-s", "--json"}}) {
        std::vector<std::string> args = form;
        args.insert(args.end(), {"-r", dir.string()});
        const RunResult doc = RunInfo(args, Cwd());
        const std::vector<std::string> lines = Lines(Text(doc.out));
        ASSERT_EQ(lines.size(), 1u) << form.front() << ": " << Text(doc.out);
        EXPECT_NO_THROW(json::parse(lines[0])) << lines[0];
        EXPECT_EQ("d88info: '" + dir.string() + "/fifo': not a regular file, not read\n" +
                      "d88info: '" + dir.string() + "/link.d88': symbolic link, not followed\n",
                  Text(doc.err))
            << form.front();
    }

    const RunResult plain = RunInfo({dir.string()}, Cwd());
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ("d88info: cannot open '" + dir.string() + "': Is a directory\n", Text(plain.err));
}

// A folder that cannot be listed (another user's 0700 folder, lost+found) is an entry not
// opened: the count line adds up however many there are, never a negative count.
TEST_F(InfoCollectionTest, UnlistableFoldersAddUp) {
    std::string why;
    if (!CanRunUnprivileged(why)) {
        GTEST_SKIP() << why;
    }
    const fs::path dir = m_dir.Path() / "disks";
    fs::create_directories(dir);
    m_dir.Write("disks/set.d88", WholeSet());
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directory(dir / name);
        fs::permissions(dir / name, fs::perms::none);
    }
    fs::permissions(m_dir.Path(), fs::perms::all);
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "set.d88", fs::perms::all);
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    options.unprivileged = true;
    const RunResult info = RunTool({"-sr", dir.string()}, Cwd(), options);
    for (const char* name : {"a", "b", "c"}) {
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    EXPECT_EQ(info.status, 1);
    const std::string d = dir.string();
    EXPECT_EQ(d + "/a: cannot open: Permission denied\n" + d +
                  "/b: cannot open: Permission denied\n" + d +
                  "/c: cannot open: Permission denied\n" + d +
                  "/set.d88: D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), Disk B "
                  "(disk 1), Disk C (disk 2); Disk A cut in full\n"
                  "total: 4 images: 1 D88 image (1 with Disk A, 0 of them not cut in full), 0 not "
                  "D88 images, 3 not opened, 0 not followed, 0 not read\n",
              Text(info.out));
}

// -r stands in each folder in turn, so that a tree deeper than any path the system takes whole
// (PATH_MAX) is read to its bottom, as find reads it.
TEST_F(InfoCollectionTest, TreeDeeperThanAnyPath) {
    const std::string level(200, 'd');
    const int depth = 30; // some 6,000 bytes of path, beyond Linux's 4,096
    std::string relative;
    int at = open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(at, level.c_str(), 0755), 0);
        const int next = openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(next, 0);
        at = next;
        relative += "/" + level;
    }
    const Bytes set = WholeSet();
    const int file = openat(at, "deep.d88", O_WRONLY | O_CREAT | O_EXCL, 0644);
    close(at);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, set.data(), set.size()), static_cast<ssize_t>(set.size()));
    close(file);

    const RunResult info = RunInfo({"-sr", "."}, m_dir.Path().string());
    EXPECT_EQ(info.status, 0) << Text(info.err);
    EXPECT_EQ("." + relative +
                  "/deep.d88: D88 image, 3 disks (2D, 348,848 bytes each): Disk A (disk 0), Disk B "
                  "(disk 1), Disk C (disk 2); Disk A cut in full\n"
                  "total: 1 image: 1 D88 image (1 with Disk A, 0 of them not cut in full), 0 not "
                  "D88 images, 0 not opened, 0 not followed, 0 not read\n",
              Text(info.out));
    EXPECT_TRUE(info.err.empty()) << Text(info.err);
    // The scratch folder's removal must reach as deep.
    at = open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> folders{at};
    for (int i = 0; i < depth; ++i) {
        folders.push_back(openat(folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    }
    unlinkat(folders.back(), "deep.d88", 0);
    for (int i = depth; i > 0; --i) {
        close(folders[i]);
        unlinkat(folders[i - 1], level.c_str(), AT_REMOVEDIR);
    }
    close(at);
}

// A name holding a bidirectional override or isolate would show as another name (x U+202E
// gnp.d88 as x88d.png): each such character is escaped as the controls are, in the summary and
// in the full report.
TEST_F(InfoCollectionTest, InvisibleFormatCharactersEscaped) {
    const std::string dir = m_dir.Path().string();
    m_dir.Write(u8"x\u202Egnp.d88", SmallPng());
    m_dir.Write(u8"y\u2067z\u2069.d88", SmallPng());
    const RunResult info = RunInfo({"-sr", dir}, Cwd());
    EXPECT_EQ(dir +
                  "/x\\xE2\\x80\\xAEgnp.d88: not a D88 image: 128 bytes, shorter than one disk "
                  "header (688 bytes)\n" +
                  dir +
                  "/y\\xE2\\x81\\xA7z\\xE2\\x81\\xA9.d88: not a D88 image: 128 bytes, "
                  "shorter than one disk header (688 bytes)\n" +
                  "total: 2 images: 0 D88 images (0 with Disk A, 0 of them not cut in full), 2 "
                  "not D88 images, 0 not opened, 0 not followed, 0 not read\n",
              Text(info.out));
    const RunResult text = RunInfo({m_dir.Path() / u8"x\u202Egnp.d88"}, Cwd());
    EXPECT_EQ(Text(text.out).rfind("image: " + dir + "/x\\xE2\\x80\\xAEgnp.d88\n", 0), 0u)
        << Text(text.out);
}

struct UnreadableCase {
    const char* what;
    std::vector<std::string> options;
    const char* out; // how standard output begins, SET standing for the next image's path
};

D88CUT_PRINTS_AS_WHAT(UnreadableCase)

using InfoUnreadable = CaseTable<InfoCollectionTest, UnreadableCase>;

// A file that opens but whose reads fail (EIO from /proc/self/mem, as from a failing disk)
// cannot be read, in every form of the report: never a good image of no disks. Status 1, and the
// run goes on with the next image.
TEST_P(InfoUnreadable, FileWhoseReadsFailCannotBeRead) {
    const std::string mem = "/proc/self/mem";
    std::FILE* probe = std::fopen(mem.c_str(), "rb");
    if (probe == nullptr) {
        GTEST_SKIP() << "no " << mem << " here";
    }
    char byte = 0;
    const bool fails = std::fread(&byte, 1, 1, probe) == 0 && std::ferror(probe) != 0;
    std::fclose(probe);
    if (!fails) {
        GTEST_SKIP() << mem << " reads here";
    }
    const std::string set = m_dir.Write("set.d88", WholeSet());
    std::vector<std::string> args = GetParam().options;
    args.push_back(mem);
    args.push_back(set);
    const RunResult info = RunInfo(args, Cwd());
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ("d88info: cannot read '" + mem + "': Input/output error\n", Text(info.err));
    std::string start = GetParam().out;
    for (std::size_t at = start.find("SET"); at != std::string::npos; at = start.find("SET")) {
        start.replace(at, 3, set);
    }
    const std::string out = Text(info.out);
    EXPECT_EQ(out.rfind(start, 0), 0u) << out;
    // Nothing else about it: no report, no document, no count of its disks.
    EXPECT_EQ(out.find(mem, 1), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    InfoCollectionTest, InfoUnreadable,
    ::testing::Values(
        UnreadableCase{"text", {}, "image: SET\nSET: disks: 3\n"},
        UnreadableCase{"check", {"--check"}, "image: SET\nSET: disks: 3\n"},
        UnreadableCase{"json", {"--json"}, "{\"format_version\":1,"},
        UnreadableCase{"json and check", {"--json", "--check"}, "{\"format_version\":1,"},
        UnreadableCase{"summary",
                       {"-s"},
                       "/proc/self/mem: cannot read: Input/output error\nSET: D88 image, 3 disks"},
        UnreadableCase{"summary and check",
                       {"-s", "--check"},
                       "/proc/self/mem: cannot read: Input/output error\nSET: D88 image, 3 disks"}),
    NamedByWhat());

struct StatusCase {
    const char* what;
    std::vector<std::string> args; // names in the fixture folder, or options
    int status;
};

D88CUT_PRINTS_AS_WHAT(StatusCase)

using InfoStatus = CaseTable<InfoCollectionTest, StatusCase>;

// One status for the whole run, made of bits as fsck's: each image adds its own (1 trouble, 2 an
// anomaly, 4 Disk A not cut in full, 8 not a D88 image), so that no image hides another's.
TEST_P(InfoStatus, EveryImageAddsItsBits) {
    m_dir.Write("set.d88", WholeSet());
    m_dir.Write("short.d88", ShortMus00());
    m_dir.Write("trailing.d88", TrailingBytes());
    m_dir.Write("png", SmallPng());
    for (const bool summary : {false, true}) {
        std::vector<std::string> args;
        if (summary) {
            args.push_back("-s");
        }
        for (const std::string& arg : GetParam().args) {
            args.push_back(arg[0] == '-' ? arg : (m_dir.Path() / arg).string());
        }
        EXPECT_EQ(RunInfo(args, Cwd()).status, GetParam().status) << summary;
    }
}

INSTANTIATE_TEST_SUITE_P(
    InfoCollectionTest, InfoStatus,
    ::testing::Values(
        StatusCase{"whole set", {"set.d88"}, 0},
        StatusCase{"anomaly unchecked", {"trailing.d88", "set.d88"}, 0},
        StatusCase{"anomaly", {"--check", "trailing.d88", "set.d88"}, 2},
        StatusCase{"Disk A not cut in full", {"set.d88", "short.d88"}, 4},
        StatusCase{"Disk A not cut, and an anomaly", {"--check", "short.d88", "trailing.d88"}, 6},
        StatusCase{"damaged set beside a picture", {"png", "short.d88", "set.d88"}, 12},
        StatusCase{"picture beside a damaged set", {"short.d88", "png"}, 12},
        StatusCase{"not a D88 image", {"png", "set.d88"}, 8},
        StatusCase{"cannot open, then not a D88 image", {"missing", "png"}, 9},
        StatusCase{"not a D88 image, then cannot open", {"png", "missing"}, 9},
        StatusCase{"every kind", {"--check", "missing", "png", "short.d88", "set.d88"}, 15}),
    NamedByWhat());

// Several reports in one stream: each begins with its image line, every other line with the
// image's path, so that a grep for one fact still says which image it is about. An image that
// cannot be opened is said on standard error, and the next one is reported.
TEST_F(InfoCollectionTest, EveryLineNamesItsImage) {
    const std::string set = m_dir.Write("set.d88", WholeSet());
    const std::string png = m_dir.Write("png", SmallPng());
    const std::string missing = (m_dir.Path() / "missing.d88").string();
    const RunResult info = RunInfo({"--tracks", "--check", set, missing, png}, Cwd());
    EXPECT_EQ(info.status, 1 | 2 | 8);
    EXPECT_EQ("d88info: cannot open '" + missing + "': No such file or directory\n",
              Text(info.err));
    const std::vector<std::string> lines = Lines(Text(info.out));
    ASSERT_FALSE(lines.empty());
    std::string image;
    std::size_t images = 0;
    for (const std::string& line : lines) {
        if (line.rfind("image: ", 0) == 0) {
            image = line.substr(7);
            ++images;
            continue;
        }
        ASSERT_FALSE(image.empty()) << line;
        EXPECT_EQ(line.rfind(image + ": ", 0), 0u) << line;
    }
    EXPECT_EQ(images, 2u);
    const std::string out = Text(info.out);
    for (const std::string& line : {
             "image: " + set + "\n" + set + ": disks: 3\n",
             "\n" + set + ": disk 2: d88cut: Disk C\n",
             // --tracks lines say their disk: track 72 of each disk is its own line.
             "\n" + set + ": disk 0: track 72: 16 sectors: ",
             "\n" + set + ": disk 1: track 72: 16 sectors: ",
             "\n" + set + ": check: 0 anomalies, 0 notes\nimage: " + png + "\n" + png +
                 ": not a D88 image: 128 bytes, shorter than one disk header (688 bytes)\n" + png +
                 ": check: anomaly: image: no complete disk header in the file's 128 bytes\n",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
    }

    // One image is reported as it always was: no path before each line.
    const RunResult one = RunInfo({set}, Cwd());
    EXPECT_EQ(Text(one.out).rfind("image: " + set + "\ndisks: 3\ndisk 0: offset 0\n", 0), 0u);
}

// With --json and several images, JSON Lines: one whole document a line, in the order given,
// each valid against the schema (RunInfo holds every line to it).
TEST_F(InfoCollectionTest, JsonLines) {
    const std::string set = m_dir.Write("set.d88", WholeSet());
    const std::string png = m_dir.Write("png", SmallPng());
    const RunResult info = RunInfo({"--json", "--check", png, set}, Cwd());
    EXPECT_EQ(info.status, 8 | 2); // the PNG is no D88 image, and --check finds no disk header
    const std::vector<std::string> lines = Lines(Text(info.out));
    ASSERT_EQ(lines.size(), 2u) << Text(info.out);
    const json first = json::parse(lines[0]);
    const json second = json::parse(lines[1]);
    EXPECT_EQ(first["image"], png);
    EXPECT_EQ(first["not_a_d88_image"]["reasons"][0]["test"], "too-short");
    EXPECT_EQ(first["not_a_d88_image"]["text"],
              "not a D88 image: 128 bytes, shorter than one disk header (688 bytes)");
    EXPECT_EQ(second["image"], set);
    EXPECT_EQ(second["disk_count"], 3);
    EXPECT_EQ(second["disks"][2]["d88cut"]["verdict"], "disk-c");
    // One image still gets its indented document.
    EXPECT_EQ(Text(RunInfo({"--json", set}, Cwd()).out).rfind("{\n  \"format_version\": 1,\n", 0),
              0u);
}

// The shipped schema lets a reader pass over members it does not know, as a newer d88info may
// add them under the same format_version; the tests' closed copy holds d88info to declaring
// every member it writes.
TEST_F(InfoCollectionTest, SchemaAcceptsUnknownMembersTestsDoNot) {
    const std::string set = m_dir.Write("set.d88", WholeSet());
    const RunResult info = RunInfo({"--json", "--check", set}, Cwd());
    ASSERT_EQ(info.status, 0);
    json document = json::parse(Text(info.out));
    document["a_later_member"] = {{"n", 1}};
    document["disks"][0]["d88cut"]["files"][0]["a_later_member"] = true;
    document["check"]["a_later_member"] = "x";
    const std::string text = document.dump(2) + "\n";
    std::string errors;
    EXPECT_TRUE(IsValidJson(ToBytes(text), true, errors)) << errors;
    EXPECT_FALSE(IsValidJson(ToBytes(text), false, errors));
    for (const char* at : {"/: ", "/check: ", "/disks/0/d88cut/files/0: "}) {
        EXPECT_NE(errors.find(at), std::string::npos) << at << "\n" << errors;
    }
}

// One encoding in the stream: the report is UTF-8, a Japanese path and a Shift_JIS disk name
// alike, redirected as at a terminal, so that the whole of it reads without iconv.
TEST_F(InfoCollectionTest, ReportIsUtf8Throughout) {
    Disk disk = d88w::FormattedDisk(2, 16);
    disk.name = "\x89\xB9\x8A\x79\x83\x5A\x83\x62\x83\x67"; // 音楽セット
    const std::string path = m_dir.Write(u8"音楽セット.d88", d88w::WriteImage({disk}));
    const RunResult text = RunInfo({path, path}, Cwd());
    EXPECT_EQ(text.status, 0);
    const std::string out = Text(text.out);
    EXPECT_EQ(out.rfind("image: " + path + "\n" + path + ": disks: 1\n", 0), 0u) << out;
    EXPECT_NE(out.find("\n" + path + u8": disk 0: name \"音楽セット\"\n"), std::string::npos)
        << out;
    const RunResult summary = RunInfo({"-s", path}, Cwd());
    EXPECT_EQ(path + ": D88 image, 1 disk (2D, 18,096 bytes), no disk of the set; d88cut's walk "
                     "ends at disk 0 (no identification sector)\n",
              Text(summary.out));
    // No Shift_JIS byte stands in either.
    for (const std::string& report : {out, Text(summary.out)}) {
        EXPECT_EQ(report.find("\x89\xB9"), std::string::npos);
        EXPECT_EQ(report.find("\x83\x5A"), std::string::npos);
    }
}

// Standard input ("-") and a path that cannot be positioned (a FIFO, as `<(cat set.d88)` gives)
// are read whole into memory: their reports are the file's, but for the path shown, in every
// form. A file named "-" is ./-.
TEST_F(InfoCollectionTest, StreamsReportAsTheFile) {
    Disk damaged = d88w::SetDisk('A');
    d88w::RemoveSector(damaged, 74, 2);
    const std::string set = m_dir.Write("set.d88", d88w::WriteImage({d88w::SetDisk('B'), damaged}));
    const std::string fifo = (m_dir.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Bytes bytes = ReadFileBytes(set);
    const auto shownAs = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    for (const std::vector<std::string>& form : std::vector<std::vector<std::string>>{
             {}, {"--tracks"}, {"--check"}, {"--json", "--tracks", "--check"}, {"-s"}}) {
        std::vector<std::string> args = form;
        args.push_back(set);
        const RunResult file = RunInfo(args, Cwd());
        args.back() = "-";
        RunOptions input;
        input.exe = D88INFO_EXE_PATH;
        input.stdinPath = set;
        const RunResult standard = RunTool(args, Cwd(), input);
        EXPECT_EQ(standard.status, file.status);
        EXPECT_EQ(Text(standard.err), "");
        EXPECT_EQ(Text(standard.out), shownAs(Text(file.out), set, "-"));
        // A FIFO, written by another thread while d88info reads it.
        std::thread writer([&] {
            std::FILE* out = std::fopen(fifo.c_str(), "wb");
            if (out != nullptr) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
        });
        args.back() = fifo;
        const RunResult piped = RunInfo(args, Cwd());
        writer.join();
        EXPECT_EQ(piped.status, file.status);
        EXPECT_EQ(Text(piped.err), "");
        EXPECT_EQ(Text(piped.out), shownAs(Text(file.out), set, fifo));
    }
}

// A stream is read up to 128 MiB: one of exactly that is read, a longer one refused, and the
// run goes on with the next image.
TEST_F(InfoCollectionTest, StreamsAreReadUpToTheLimit) {
    const std::string set = m_dir.Write("set.d88", WholeSet());
    const std::int64_t limit = std::int64_t{128} << 20;
    for (const std::int64_t size : {limit, limit + 1}) {
        const std::string big = m_dir.Write("big", WholeSet());
        ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(size)), 0);
        RunOptions input;
        input.exe = D88INFO_EXE_PATH;
        input.stdinPath = big;
        const RunResult info = RunTool({"-s", "-", set}, Cwd(), input);
        if (size == limit) {
            const RunResult file = RunInfo({"-s", big, set}, Cwd());
            EXPECT_EQ(info.status, file.status);
            EXPECT_EQ(Text(info.err), "");
            const std::string out = Text(file.out);
            EXPECT_EQ(Text(info.out), "-" + out.substr(big.size()));
        } else {
            EXPECT_EQ(info.status, 1);
            EXPECT_EQ(Text(info.err), "d88info: cannot read '-': longer than 128 MiB, the most "
                                      "read from a pipe or standard input\n");
            EXPECT_EQ(Text(info.out).rfind("-: cannot read: longer than 128 MiB", 0), 0u)
                << Text(info.out);
        }
        EXPECT_NE(Text(info.out).find(set + ": D88 image, 3 disks"), std::string::npos)
            << Text(info.out);
    }
}

} // namespace
