// What a person at a terminal reads, against what a program reads from a pipe or a file: at a
// terminal in a UTF-8 locale the Shift_JIS messages arrive as UTF-8 and a failure says why; in
// any other case the bytes are the ones the tools always wrote. And the command lines that ask
// for help or a version, or that d88info does not know.
#include "ToolFixture.h"

#include <sys/stat.h>

#include <clocale>
#include <locale.h>

using namespace testsupport;

namespace {

const std::string kUtf8 = "C.UTF-8";
const std::string kPlain = "C"; // ASCII: a terminal in a character set other than UTF-8

// The tool's Shift_JIS messages, as a UTF-8 terminal must show them.
const std::string kDiskAUtf8 = u8"Disk Aを認識しました.";
const std::string kOpenFailedUtf8 = u8"ファイルをオープンできません.";

const std::string kNoTerminal =
    "a POSIX pseudo terminal is no Windows console (tests/windows.sh shows the console)";

// Whether the system has `locale`, so that a run in it means what the test says.
bool HasLocale(const std::string& locale) {
    const locale_t handle = newlocale(LC_CTYPE_MASK, locale.c_str(), nullptr);
    if (handle == nullptr) {
        return false;
    }
    freelocale(handle);
    return true;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// `text` with the tool's line ends.
std::string WithLineEnds(std::string text) {
    if (ToolWritesCrLf()) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
            text.replace(at, 1, "\r\n");
        }
    }
    return text;
}

std::vector<std::string> DiskALines(bool utf8) {
    std::vector<std::string> lines = kDiskALines;
    if (utf8) {
        lines[0] = kDiskAUtf8;
    }
    return lines;
}

enum class Image {
    DiskA,     // a complete Disk A
    NoSetDisk, // a formatted disk without the set's signature
    RawDump,   // a blank 2D disk's raw sectors (0xE5), no D88 image at all
    NoDisks,   // an empty file: no disk at all
    Missing,   // a path that does not exist
    Fifo,      // a FIFO, which opens but cannot be positioned
};

struct ConsoleCase {
    const char* what;
    Image image;
    const char* name; // the image's file name
    Terminal terminal;
    std::string locale;
    // The expected streams; "PATH" stands for the image's path as the tool shows it.
    std::vector<std::string> out;
    std::vector<std::string> err;
    int status;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.what;
}

std::vector<std::string> WithPath(std::vector<std::string> lines, const std::string& path) {
    for (std::string& line : lines) {
        for (std::size_t at; (at = line.find("PATH")) != std::string::npos;) {
            line.replace(at, 4, path);
        }
    }
    return lines;
}

class Console : public ToolTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(Console, TerminalGetsReadableTextPipesGetTheBytes) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const ConsoleCase& c = GetParam();
    if (!HasLocale(c.locale)) {
        GTEST_SKIP() << "no locale " << c.locale << " here";
    }
    std::string path = (m_images.Path() / c.name).string();
    switch (c.image) {
    case Image::DiskA:
        WriteImage(d88w::WriteImage({d88w::CompactSetDisk('A')}), c.name);
        break;
    case Image::NoSetDisk:
        WriteImage(d88w::WriteImage({d88w::FormattedDisk(40, 16)}), c.name);
        break;
    case Image::RawDump:
        WriteImage(Bytes(327680, 0xE5), c.name);
        break;
    case Image::NoDisks:
        WriteImage({}, c.name);
        break;
    case Image::Missing:
        break;
    case Image::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    }
    RunOptions options;
    options.terminal = c.terminal;
    options.locale = c.locale;
    const RunResult run = RunTool({path}, Work(), options);
    EXPECT_EQ(run.status, c.status);
    // Control bytes in a name are shown escaped, as d88cut shows every path.
    std::string shown = path;
    for (std::size_t at; (at = shown.find('\x1b')) != std::string::npos;) {
        shown.replace(at, 1, "\\x1B");
    }
    for (std::size_t at; (at = shown.find('\xff')) != std::string::npos;) {
        shown.replace(at, 1, "\\xFF");
    }
    EXPECT_TRUE(BytesEqual(ConsoleLines(WithPath(c.out, shown)), run.out)) << Text(run.out);
    EXPECT_TRUE(BytesEqual(ConsoleLines(WithPath(c.err, shown)), run.err)) << Text(run.err);
}

const std::string kCannotOpen = "d88cut: cannot open 'PATH': No such file or directory";
const std::string kNoSetDisk =
    "d88cut: no disk of the set found in 'PATH'; 'd88info PATH' tells what it holds";
const std::string kNotD88 = "d88cut: no disk of the set found in 'PATH' (not a D88 image); "
                            "'d88info PATH' tells what it holds";

INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    ::testing::Values(ConsoleCase{"Disk A at a UTF-8 terminal",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::Stdout,
                                  kUtf8,
                                  DiskALines(true),
                                  {},
                                  0},
                      ConsoleCase{"Disk A at a terminal in another character set",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::Stdout,
                                  kPlain,
                                  DiskALines(false),
                                  {},
                                  0},
                      ConsoleCase{"Disk A into a file in a UTF-8 locale",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::None,
                                  kUtf8,
                                  DiskALines(false),
                                  {},
                                  0},
                      ConsoleCase{"Disk A with standard error at a terminal",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::Stderr,
                                  kUtf8,
                                  DiskALines(false),
                                  {},
                                  0},
                      ConsoleCase{"missing image at a UTF-8 terminal",
                                  Image::Missing,
                                  "disk.d88",
                                  Terminal::Stderr,
                                  kUtf8,
                                  {},
                                  {kOpenFailedUtf8, kCannotOpen},
                                  1},
                      ConsoleCase{"missing image at a terminal in another character set",
                                  Image::Missing,
                                  "disk.d88",
                                  Terminal::Stderr,
                                  kPlain,
                                  {},
                                  {kOpenFailed, kCannotOpen},
                                  1},
                      ConsoleCase{"missing image, standard error into a file",
                                  Image::Missing,
                                  "disk.d88",
                                  Terminal::None,
                                  kUtf8,
                                  {},
                                  {kOpenFailed},
                                  1},
                      ConsoleCase{"missing image with control bytes in its name",
                                  Image::Missing,
                                  "x\x1b[2J\xff.d88",
                                  Terminal::Stderr,
                                  kUtf8,
                                  {},
                                  {kOpenFailedUtf8, kCannotOpen},
                                  1},
                      ConsoleCase{
                          "FIFO at a terminal: one reason, not two",
                          Image::Fifo,
                          "fifo.d88",
                          Terminal::Stderr,
                          kUtf8,
                          {},
                          {kOpenFailedUtf8,
                           "d88cut: cannot read PATH as an image: it cannot be positioned (Illegal "
                           "seek)"},
                          1},
                      ConsoleCase{"no disk of the set at a terminal",
                                  Image::NoSetDisk,
                                  "other.d88",
                                  Terminal::Stderr,
                                  kPlain,
                                  {},
                                  {kNoSetDisk},
                                  0},
                      ConsoleCase{"a raw dump at a terminal",
                                  Image::RawDump,
                                  "raw.img",
                                  Terminal::Stderr,
                                  kUtf8,
                                  {},
                                  {kNotD88},
                                  0},
                      ConsoleCase{"a raw dump, standard error into a file",
                                  Image::RawDump,
                                  "raw.img",
                                  Terminal::None,
                                  kUtf8,
                                  {},
                                  {},
                                  0},
                      ConsoleCase{"no disk at all at a terminal",
                                  Image::NoDisks,
                                  "empty.d88",
                                  Terminal::Stderr,
                                  kUtf8,
                                  {},
                                  {kNoSetDisk},
                                  0},
                      ConsoleCase{"no disk of the set, standard error into a file",
                                  Image::NoSetDisk,
                                  "other.d88",
                                  Terminal::None,
                                  kUtf8,
                                  {},
                                  {},
                                  0}),
    [](const auto& info) { return CaseName(info.param.what); });

// The command the line suggests must work as typed: an image named like an option of d88info,
// given relative, is suggested with ./ before it, which d88info then reads as a path.
TEST_F(ToolTest, NoSetDiskSuggestsACommandThatReadsThePath) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    for (const std::string name : {"--json", "-t"}) {
        m_work.Write(name, d88w::WriteImage({d88w::FormattedDisk(40, 16)}));
        RunOptions options;
        options.terminal = Terminal::Stderr;
        options.locale = kPlain;
        const RunResult run = RunTool({name}, Work(), options);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_TRUE(BytesEqual(ConsoleLines({"d88cut: no disk of the set found in '" + name +
                                             "'; 'd88info ./" + name + "' tells what it holds"}),
                               run.err))
            << Text(run.err);
    }
}

// --- Command lines that read no image ------------------------------------------------------------

struct CommandCase {
    const char* what;
    bool info; // d88info, else d88cut
    std::vector<std::string> args;
    int status;
    std::string out; // the start of standard output
    std::string err; // all of standard error
    StdoutKind stdoutKind;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.what;
}

class CommandLine : public ToolTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLine, AnswersAtOnce) {
    const CommandCase& c = GetParam();
    if (ToolIsWindowsProgram() && c.info) {
        GTEST_SKIP() << "d88info.exe is not run under wine here";
    }
    // An image of the option's name lies in the working directory: it is not what is meant.
    m_work.Write("--help", d88w::WriteImage({d88w::CompactSetDisk('A')}));
    RunOptions options;
    options.stdoutKind = c.stdoutKind;
    if (c.info) {
        options.exe = D88INFO_EXE_PATH;
    }
    const RunResult run = RunTool(c.args, Work(), options);
    EXPECT_EQ(run.status, c.status);
    const std::string out = Text(run.out);
    const std::string start = WithLineEnds(c.out);
    EXPECT_EQ(out.substr(0, start.size()), start) << out;
    EXPECT_EQ(Text(run.err), WithLineEnds(c.err));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"--help"});
}

const std::string kCutHelpStart = "Usage: d88cut [d88file]\nCuts the driver and music files";
const std::string kInfoHelpStart =
    "Usage: d88info [-s] [-r] [--tracks] [--check] [--json] [--] IMAGE...\n";
const std::string kUnknown = "d88info: unrecognized option '--bogus'\n"
                             "Try 'd88info --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandCase{"d88cut help", false, {"--help"}, 0, kCutHelpStart, "", StdoutKind::File},
        CommandCase{"d88cut h", false, {"-h"}, 0, kCutHelpStart, "", StdoutKind::File},
        CommandCase{"d88cut version",
                    false,
                    {"--version"},
                    0,
                    "d88cut " D88CUT_VERSION "\n",
                    "",
                    StdoutKind::File},
        CommandCase{
            "d88cut V", false, {"-V"}, 0, "d88cut " D88CUT_VERSION "\n", "", StdoutKind::File},
        CommandCase{"d88cut help on a full device",
                    false,
                    {"--help"},
                    1,
                    "",
                    "d88cut: cannot write standard output: No space left on device\n",
                    StdoutKind::Full},
        CommandCase{"d88info h", true, {"-h"}, 0, kInfoHelpStart, "", StdoutKind::File},
        CommandCase{"d88info V",
                    true,
                    {"-V"},
                    0,
                    "d88info (d88cut) " D88CUT_VERSION "\n",
                    "",
                    StdoutKind::File},
        CommandCase{"d88info unknown option",
                    true,
                    {"--bogus", "a.d88"},
                    1,
                    "",
                    kUnknown,
                    StdoutKind::File},
        CommandCase{"d88info unknown option with a control byte",
                    true,
                    {"-\x1b[2J"},
                    1,
                    "",
                    "d88info: unrecognized option '-\\x1B[2J'\n"
                    "Try 'd88info --help' for more information.\n",
                    StdoutKind::File}),
    [](const auto& info) { return CaseName(info.param.what); });

// The options are options only alone; a second argument makes the usage error of old, and an
// image of such a name is cut when given as a path.
TEST_F(ToolTest, OptionNamesAreImagesAsPaths) {
    const Disk diskA = d88w::CompactSetDisk('A');
    m_work.Write("--help", d88w::WriteImage({diskA}));
    RunOptions options;
    options.argv0 = "d88cut";
    const RunResult usage = RunTool({"--help", "x"}, Work(), options);
    EXPECT_EQ(usage.status, 1);
    EXPECT_TRUE(usage.out.empty());
    if (ToolGetsArgumentZero()) {
        EXPECT_TRUE(BytesEqual(ConsoleLines({"Usage: d88cut [d88file]"}), usage.err));
    }
    const RunResult cut = RunTool({"./--help"}, Work(), options);
    EXPECT_EQ(cut.status, 0);
    EXPECT_TRUE(BytesEqual(ConsoleLines(kDiskALines), cut.out));
    ExpectSetFiles(diskA);
}

// The usage line names the program by its argument 0, which a link or `exec -a` makes what it
// likes: at a terminal it is escaped as every other outside text, a pipe gets its bytes.
TEST_F(ToolTest, UsageLineEscapesArgumentZeroAtATerminal) {
    if (ToolIsWindowsProgram() || !ToolGetsArgumentZero()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const std::string program = "d88\x1b]0;title\x07\x1b[2Jcut\xff";
    struct UsageCase {
        Terminal terminal;
        std::string locale;
        std::string line;
    };
    const std::string escaped = "Usage: d88\\x1B]0;title\\x07\\x1B[2Jcut\\xFF [d88file]";
    for (const UsageCase& c :
         {UsageCase{Terminal::Stderr, kUtf8, escaped}, UsageCase{Terminal::Stderr, kPlain, escaped},
          UsageCase{Terminal::None, kUtf8, "Usage: " + program + " [d88file]"}}) {
        SCOPED_TRACE(c.locale + (c.terminal == Terminal::None ? ", a pipe" : ", a terminal"));
        if (!HasLocale(c.locale)) {
            continue;
        }
        RunOptions options;
        options.argv0 = program;
        options.terminal = c.terminal;
        options.locale = c.locale;
        const RunResult run = RunTool({}, Work(), options);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(BytesEqual(ConsoleLines({c.line}), run.err)) << Text(run.err);
    }
}

// --- d88info at a terminal ---------------------------------------------------------------------

struct InfoTerminalCase {
    const char* what;
    Terminal terminal;
    std::string locale;
    std::string nameLine; // the disk's name as shown
};

void PrintTo(const InfoTerminalCase& c, std::ostream* os) {
    *os << c.what;
}

class InfoTerminal : public ToolTest, public ::testing::WithParamInterface<InfoTerminalCase> {};

// d88info's report is UTF-8 text in every stream: a disk's name decoded from Shift_JIS, the
// path as the system's text, shown as typed in every case: UTF-8 as it is, a quote and a
// backslash too; only a byte that is not UTF-8 is escaped. What the seam makes of UTF-8 for a
// terminal of another character set is its own business.
TEST_P(InfoTerminal, NamesAreReadablePathsAsTyped) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const InfoTerminalCase& c = GetParam();
    if (!HasLocale(c.locale)) {
        GTEST_SKIP() << "no locale " << c.locale << " here";
    }
    Disk disk = d88w::FormattedDisk(1, 16);
    disk.name = "\x83\x66\x83\x42\x83\x58\x83\x4E\\"; // "ディスク" and a backslash
    const std::string name = u8"ディスク 集\\\"\xff.d88";
    const std::string path = WriteImage(d88w::WriteImage({disk}), name);
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    options.terminal = c.terminal;
    options.locale = c.locale;
    const RunResult run = RunTool({path}, Work(), options);
    EXPECT_EQ(run.status, 0);
    const std::string out = Text(run.out);
    const std::string shownPath = path.substr(0, path.size() - 5) + "\\xFF.d88";
    EXPECT_EQ(out.rfind("image: " + shownPath + "\ndisks: 1\n", 0), 0u) << out;
    EXPECT_NE(out.find("\ndisk 0: name \"" + c.nameLine + "\"\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoTerminal,
    ::testing::Values(
        InfoTerminalCase{"UTF-8 terminal", Terminal::Stdout, kUtf8, u8"ディスク\\\\"},
        InfoTerminalCase{"terminal in another character set", Terminal::Stdout, kPlain,
                         u8"ディスク\\\\"},
        InfoTerminalCase{"pipe in a UTF-8 locale", Terminal::None, kUtf8, u8"ディスク\\\\"},
        InfoTerminalCase{"pipe in a plain locale", Terminal::None, kPlain, u8"ディスク\\\\"}),
    [](const auto& info) { return CaseName(info.param.what); });

} // namespace
