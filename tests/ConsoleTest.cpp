// What a person at a terminal reads, against what a program reads from a pipe or a file: at a
// terminal the text arrives in the locale's character set (UTF-8, Shift_JIS, EUC-JP, or ASCII
// with every other byte escaped, so that no C1 control reaches a terminal that may obey it) and
// a failure says why; in any other case the bytes are the ones the tools always wrote. And the
// command lines that ask for help or a version, or that d88info does not know.
#include "ToolFixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <map>

using namespace testsupport;

// This file's suite, on the shared fixture.
using ConsoleTest = ToolTest;

namespace {

// The kinds of character set a terminal's locale may have.
enum class Locale { Utf8, ShiftJis, EucJp, Latin1, C };

// How a test reaches a locale: its name, and where it lies when the tests made it.
struct LocaleSource {
    const char* name;
    const char* input;   // localedef's -i and -f, to make it where the system has none
    const char* charmap; // nullptr: the system always has it
};

const std::map<Locale, LocaleSource> kLocales = {
    {Locale::Utf8, {"C.UTF-8", nullptr, nullptr}},
    {Locale::ShiftJis, {"ja_JP.SJIS", "ja_JP", "SHIFT_JIS"}},
    {Locale::EucJp, {"ja_JP.eucJP", "ja_JP", "EUC-JP"}},
    {Locale::Latin1, {"en_US.ISO-8859-1", "en_US", "ISO-8859-1"}},
    {Locale::C, {"C", nullptr, nullptr}},
};

// Whether the system has `locale` (in `directory`, LOCPATH, if not empty), so that a run in it
// means what the test says. Asked in a child of its own: the C library keeps what it allocates
// for a LOCPATH's locale for good, which the leak checker of a sanitized build would call a leak
// of the test's.
bool HasLocale(const std::string& locale, const std::string& directory = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (!directory.empty()) {
            setenv("LOCPATH", directory.c_str(), 1);
        }
        _exit(newlocale(LC_CTYPE_MASK, locale.c_str(), nullptr) != nullptr ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Sets the run's locale to `locale`: the system's, or one made with localedef into the build's
// directory of locales (LOCPATH, so no root is needed). Made once, by whichever test gets
// there first: into a folder of its own, then renamed into place whole. False, with `why`,
// when there is no way to it.
bool UseLocale(Locale locale, RunOptions& options, std::string& why) {
    const LocaleSource& source = kLocales.at(locale);
    options.locale = source.name;
    if (HasLocale(source.name)) {
        return true;
    }
    why = std::string("no locale ") + source.name + " here";
    if (source.input == nullptr) {
        return false;
    }
    const fs::path directory = D88CUT_TEST_LOCALES;
    const fs::path made = directory / source.name;
    std::error_code error;
    if (!fs::exists(made / "LC_CTYPE", error)) {
        fs::create_directories(directory, error);
        std::string scratch = (directory / ".making-XXXXXX").string();
        if (mkdtemp(&scratch[0]) == nullptr) {
            why += ", and no folder to make it in";
            return false;
        }
        // Shift_JIS is no superset of ASCII to localedef (0x5C is the yen sign): said, not fatal.
        // The files in the byte order of the programs, which a build for another CPU runs under
        // an emulator while localedef is the host's.
        const char* order =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            " --big-endian";
#else
            " --little-endian";
#endif
        const std::string command = std::string("localedef --no-warnings=ascii") + order + " -i " +
                                    source.input + " -f " + source.charmap + " '" + scratch + "/" +
                                    source.name + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        fs::rename(fs::path(scratch) / source.name, made, error); // another test's may be there
        fs::remove_all(scratch, error);
        if (!fs::exists(made / "LC_CTYPE", error)) {
            why += ", and localedef could not make it (status " + std::to_string(status) +
                   "; Debian: locales)";
            return false;
        }
    }
    // The C library loads a character set's converter with the locale: a build for another CPU
    // run under an emulator has none but UTF-8's and ASCII's in its sysroot.
    if (!HasLocale(source.name, directory.string())) {
        why += ", and the C library here cannot load the one made (no converter for " +
               std::string(source.charmap) + ")";
        return false;
    }
    options.localeDirectory = directory.string();
    return true;
}

const std::string kNoTerminal =
    "a POSIX pseudo terminal is no Windows console (tests/windows.sh shows the console)";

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

// `text` as a terminal that shows ASCII alone gets it: every other byte as \\xNN, and in
// Shift_JIS text the byte after a lead byte too, as it is part of that character.
std::string AsciiOnly(const std::string& text, bool shiftJis = false) {
    std::string out;
    bool trail = false;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80 && !trail) {
            out += ch;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
        trail = shiftJis && !trail && ((byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0);
    }
    return out;
}

// Whether a terminal of `locale` may obey a byte 0x80 to 0x9F as a C1 control: every one whose
// character set does not make such bytes part of its characters, as UTF-8 and Shift_JIS do.
bool MayObeyC1(Locale locale) {
    return locale != Locale::Utf8 && locale != Locale::ShiftJis;
}

// Where `bytes` hold a byte 0x80 to 0x9F, or npos.
std::size_t FindC1(const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] >= 0x80 && bytes[i] <= 0x9F) {
            return i;
        }
    }
    return std::string::npos;
}

// The tool's Shift_JIS messages (without their line ends), as a terminal of each kind must show
// them.
std::string AtTerminal(const std::string& shiftJis, Locale locale) {
    struct Forms {
        std::string shiftJis;
        std::string utf8;
        std::string eucJp;
    };
    static const Forms kForms[] = {
        {kRecognisedTail, u8"を認識しました.",
         "\xA4\xF2\xC7\xA7\xBC\xB1\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF."},
        {kOpenFailed, u8"ファイルをオープンできません.",
         "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xF2\xA5\xAA\xA1\xBC\xA5\xD7\xA5\xF3\xA4\xC7\xA4\xAD"
         "\xA4\xDE\xA4\xBB\xA4\xF3."},
    };
    for (const Forms& forms : kForms) {
        const std::size_t at = shiftJis.find(forms.shiftJis);
        if (at == std::string::npos) {
            continue;
        }
        const std::string head = shiftJis.substr(0, at);
        switch (locale) {
        case Locale::Utf8:
            return head + forms.utf8;
        case Locale::ShiftJis:
            return shiftJis;
        case Locale::EucJp:
            return head + forms.eucJp;
        case Locale::Latin1:
        case Locale::C:
            return AsciiOnly(shiftJis, true);
        }
    }
    ADD_FAILURE() << "no terminal forms of " << shiftJis;
    return shiftJis;
}

std::vector<std::string> DiskALines(Locale locale) {
    std::vector<std::string> lines = kDiskALines;
    lines[0] = AtTerminal(lines[0], locale);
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
    std::string what;
    Image image;
    const char* name; // the image's file name
    Terminal terminal;
    Locale locale;
    // The expected streams; "PATH" stands for the image's path as the tool shows it.
    std::vector<std::string> out;
    std::vector<std::string> err;
    int status;
};

D88CUT_PRINTS_AS_WHAT(ConsoleCase)

std::vector<std::string> WithPath(std::vector<std::string> lines, const std::string& path) {
    for (std::string& line : lines) {
        for (std::size_t at; (at = line.find("PATH")) != std::string::npos;) {
            line.replace(at, 4, path);
        }
    }
    return lines;
}

using Console = CaseTable<ToolTest, ConsoleCase>;

TEST_P(Console, TerminalGetsReadableTextPipesGetTheBytes) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const ConsoleCase& c = GetParam();
    RunOptions options;
    std::string why;
    if (!UseLocale(c.locale, options, why)) {
        GTEST_SKIP() << why;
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
    options.terminal = c.terminal;
    const RunResult run = RunTool({path}, Work(), options);
    EXPECT_EQ(run.status, c.status);
    // Control bytes in a name are shown escaped, as d88cut shows every path; a terminal that
    // shows no UTF-8 gets what its character set has no form for (here: all of it) escaped.
    std::string shown = path;
    for (std::size_t at; (at = shown.find('\x1b')) != std::string::npos;) {
        shown.replace(at, 1, "\\x1B");
    }
    for (std::size_t at; (at = shown.find('\xff')) != std::string::npos;) {
        shown.replace(at, 1, "\\xFF");
    }
    if (c.locale != Locale::Utf8) {
        shown = AsciiOnly(shown);
    }
    EXPECT_TRUE(BytesEqual(ConsoleLines(WithPath(c.out, shown)), run.out)) << Text(run.out);
    EXPECT_TRUE(BytesEqual(ConsoleLines(WithPath(c.err, shown)), run.err)) << Text(run.err);
    const Bytes& atTerminal = c.terminal == Terminal::Stdout ? run.out : run.err;
    if (c.terminal != Terminal::None && MayObeyC1(c.locale)) {
        EXPECT_EQ(FindC1(atTerminal), std::string::npos) << Text(atTerminal);
    }
}

const std::string kCannotOpen = "d88cut: cannot open 'PATH': No such file or directory";
const std::string kNoSetDisk =
    "d88cut: no disk of the set found in 'PATH'; d88info 'PATH' tells what it holds";
const std::string kNotD88 = "d88cut: no disk of the set found in 'PATH' (not a D88 image); "
                            "d88info 'PATH' tells what it holds";

// The cases a terminal of every kind is shown, each in the five kinds of locale.
std::vector<ConsoleCase> EveryLocale() {
    const std::pair<Locale, const char*> locales[] = {
        {Locale::Utf8, "UTF-8"},   {Locale::ShiftJis, "Shift_JIS"},
        {Locale::EucJp, "EUC-JP"}, {Locale::Latin1, "ISO-8859-1"},
        {Locale::C, "C"},
    };
    std::vector<ConsoleCase> cases;
    for (const auto& [locale, charset] : locales) {
        const std::string at = std::string(" at a ") + charset + " terminal";
        const std::vector<std::string> openFailed = {AtTerminal(kOpenFailed, locale), kCannotOpen};
        cases.push_back({"Disk A" + at,
                         Image::DiskA,
                         "set.d88",
                         Terminal::Stdout,
                         locale,
                         DiskALines(locale),
                         {},
                         0});
        cases.push_back({"missing image" + at,
                         Image::Missing,
                         "disk.d88",
                         Terminal::Stderr,
                         locale,
                         {},
                         openFailed,
                         1});
        // U+201B ends in 0x9B, a C1 control (CSI) to a terminal that shows no UTF-8.
        cases.push_back({"missing image named with a character ending in 9B" + at,
                         Image::Missing,
                         "x\xE2\x80\x9B"
                         "2J.d88",
                         Terminal::Stderr,
                         locale,
                         {},
                         openFailed,
                         1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Locales, Console, ::testing::ValuesIn(EveryLocale()), NamedByWhat());

INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    ::testing::Values(ConsoleCase{"Disk A into a file in a UTF-8 locale",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::None,
                                  Locale::Utf8,
                                  kDiskALines,
                                  {},
                                  0},
                      ConsoleCase{"Disk A into a file in an EUC-JP locale",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::None,
                                  Locale::EucJp,
                                  kDiskALines,
                                  {},
                                  0},
                      ConsoleCase{"Disk A with standard error at a terminal",
                                  Image::DiskA,
                                  "set.d88",
                                  Terminal::Stderr,
                                  Locale::Utf8,
                                  kDiskALines,
                                  {},
                                  0},
                      ConsoleCase{"missing image, standard error into a file",
                                  Image::Missing,
                                  "disk.d88",
                                  Terminal::None,
                                  Locale::Utf8,
                                  {},
                                  {kOpenFailed},
                                  1},
                      ConsoleCase{"missing image named with a character ending in 9B, into a file",
                                  Image::Missing,
                                  "x\xE2\x80\x9B"
                                  "2J.d88",
                                  Terminal::None,
                                  Locale::C,
                                  {},
                                  {kOpenFailed},
                                  1},
                      ConsoleCase{"missing image with control bytes in its name",
                                  Image::Missing,
                                  "x\x1b[2J\xff.d88",
                                  Terminal::Stderr,
                                  Locale::Utf8,
                                  {},
                                  {AtTerminal(kOpenFailed, Locale::Utf8), kCannotOpen},
                                  1},
                      ConsoleCase{"missing image whose name holds a single quote",
                                  Image::Missing,
                                  "it's.d88",
                                  Terminal::Stderr,
                                  Locale::Utf8,
                                  {},
                                  {AtTerminal(kOpenFailed, Locale::Utf8),
                                   "d88cut: cannot open \"PATH\": No such file or directory"},
                                  1},
                      ConsoleCase{
                          "FIFO at a terminal: one reason, not two",
                          Image::Fifo,
                          "fifo.d88",
                          Terminal::Stderr,
                          Locale::Utf8,
                          {},
                          {AtTerminal(kOpenFailed, Locale::Utf8),
                           "d88cut: cannot read 'PATH' as an image: it cannot be positioned "
                           "(Illegal seek)"},
                          1},
                      ConsoleCase{"no disk of the set at a terminal",
                                  Image::NoSetDisk,
                                  "other.d88",
                                  Terminal::Stderr,
                                  Locale::C,
                                  {},
                                  {kNoSetDisk},
                                  0},
                      ConsoleCase{"a raw dump at a terminal",
                                  Image::RawDump,
                                  "raw.img",
                                  Terminal::Stderr,
                                  Locale::Utf8,
                                  {},
                                  {kNotD88},
                                  0},
                      ConsoleCase{"a raw dump, standard error into a file",
                                  Image::RawDump,
                                  "raw.img",
                                  Terminal::None,
                                  Locale::Utf8,
                                  {},
                                  {},
                                  0},
                      ConsoleCase{"no disk at all at a terminal",
                                  Image::NoDisks,
                                  "empty.d88",
                                  Terminal::Stderr,
                                  Locale::Utf8,
                                  {},
                                  {kNoSetDisk},
                                  0},
                      ConsoleCase{"no disk of the set, standard error into a file",
                                  Image::NoSetDisk,
                                  "other.d88",
                                  Terminal::None,
                                  Locale::Utf8,
                                  {},
                                  {},
                                  0}),
    NamedByWhat());

// What `bash -c` makes of `words` as one argument: its bytes.
std::string ShellReadBack(const std::string& words) {
    ScratchDir dir;
    const std::string script = (dir.Path() / "words.sh").string();
    const std::string out = (dir.Path() / "out").string();
    dir.Write("words.sh", ToBytes("printf %s " + words + " >'" + out + "'\n"));
    const std::string command = "bash -c \"$(cat '" + script + "')\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << words;
    const Bytes bytes = ReadFileBytes(out);
    return std::string(bytes.begin(), bytes.end());
}

// The command the line suggests must work as typed, pasted into a shell: an image named like an
// option of d88info, given relative, is suggested with ./ before it, which d88info then reads
// as a path; a quote in the name is quoted as the shell reads it back, and a byte escaped for
// the terminal is made by the shell, so the command names the very file: run through sh -c,
// with printf in d88info's place, it gives back the name's bytes.
TEST_F(ConsoleTest, NoSetDiskSuggestsACommandThatReadsThePath) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    struct SuggestCase {
        std::string name;
        std::string line;
    };
    for (const SuggestCase& c : {
             SuggestCase{"--json", "d88cut: no disk of the set found in '--json'; d88info "
                                   "'./--json' tells what it holds"},
             SuggestCase{"-t", "d88cut: no disk of the set found in '-t'; d88info './-t' tells "
                               "what it holds"},
             SuggestCase{"it's $HOME.d88",
                         "d88cut: no disk of the set found in \"it's $HOME.d88\"; "
                         "d88info 'it'\\''s $HOME.d88' tells what it holds"},
             // Two names that escape alike would name one file: the byte 0x83, and the text.
             SuggestCase{"\x83.d88", "d88cut: no disk of the set found in '\\x83.d88'; d88info "
                                     "$'\\203''.d88' tells what it holds"},
             SuggestCase{"\\x83.d88", "d88cut: no disk of the set found in '\\\\x83.d88'; "
                                      "d88info '\\x83.d88' tells what it holds"},
             SuggestCase{"a\x01"
                         "b.d88",
                         "d88cut: no disk of the set found in 'a\\x01b.d88'; d88info "
                         "'a'$'\\001''b.d88' tells what it holds"},
             // U+202E would show the name as x88d.png: escaped as a control is.
             SuggestCase{"x\xE2\x80\xAEgnp.d88",
                         "d88cut: no disk of the set found in 'x\\xE2\\x80\\xAEgnp.d88'; d88info "
                         "'x'$'\\342\\200\\256''gnp.d88' tells what it holds"},
             SuggestCase{"new\nline's\t\x7F\xC2\x9B\xFF.d88", ""},
             SuggestCase{"-\x1B[2J", ""},
             // The line shows escape sequences and bytes of no UTF-8 escaped; a name in Shift_JIS
             // on a UTF-8 system (its lead bytes no UTF-8, its trail bytes ASCII letters); a
             // newline between a name's quotes.
             SuggestCase{"a\x1B[2Jb\xFF\xFE.d88", ""},
             SuggestCase{"\x83\x65\x83\x58\x83\x67", ""},
             SuggestCase{"two\nlines\x01.d88", ""},
         }) {
        m_work.Write(c.name, d88w::WriteImage({d88w::FormattedDisk(40, 16)}));
        RunOptions options;
        std::string why;
        ASSERT_TRUE(UseLocale(Locale::C, options, why)) << why;
        options.terminal = Terminal::Stderr;
        const RunResult run = RunTool({c.name}, Work(), options);
        EXPECT_EQ(run.status, 0) << c.name;
        const std::string err = Text(run.err);
        if (!c.line.empty()) {
            EXPECT_TRUE(BytesEqual(ConsoleLines({c.line}), run.err)) << err;
        }
        // What a shell makes of the suggested words is the path's very bytes (./ before a name
        // that reads as an option).
        const std::size_t from = err.find("; d88info ");
        const std::size_t to = err.rfind(" tells what it holds");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << err;
        const std::string words = err.substr(from + 10, to - from - 10);
        const std::string readBack = ShellReadBack(words);
        const std::string expected = c.name[0] == '-' ? "./" + c.name : c.name;
        EXPECT_TRUE(BytesEqual(ToBytes(expected), ToBytes(readBack))) << words;
    }
}

// --- Files of Disk A not written
// ------------------------------------------------------------------

// How a file of Disk A is kept from being written.
enum class Fault {
    TrackAbsent,    // DRIVER's first track: its run cannot be read from its first sector on
    SectorMissing,  // MUS00's run breaks off at track 74 R 2
    DirectoryThere, // a directory named MUS01 stands where the file would go
};

struct NotWrittenCase {
    const char* what;
    std::vector<Fault> faults;
    int diskACopies;                // how many times the damaged Disk A stands in the image
    std::vector<std::string> piped; // standard error in a file: the lines of old
    std::vector<std::string> shown; // standard error at a terminal
};

D88CUT_PRINTS_AS_WHAT(NotWrittenCase)

using NotWritten = CaseTable<ToolTest, NotWrittenCase>;

// A person at a terminal is told of every file of Disk A that was not written, why, that a file
// of that name left by an earlier run (or another image) stays, and how many were written; a
// program reading standard error from a file gets the lines it always got, and standard output
// and the status are the same either way.
TEST_P(NotWritten, EveryFileNotWrittenIsSaidAtATerminal) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const NotWrittenCase& c = GetParam();
    Disk diskA = d88w::SetDisk('A');
    std::vector<std::string> out;
    for (int copy = 0; copy < c.diskACopies; ++copy) {
        out.insert(out.end(), kDiskALines.begin(), kDiskALines.end());
    }
    for (const Fault fault : c.faults) {
        switch (fault) {
        case Fault::TrackAbsent:
            diskA.tracks[72].reset();
            out.erase(std::remove(out.begin(), out.end(), Cutting("DRIVER")), out.end());
            break;
        case Fault::SectorMissing:
            d88w::RemoveSector(diskA, 74, 2);
            break;
        case Fault::DirectoryThere:
            fs::create_directory(InWork("MUS01"));
            break;
        }
    }
    PutOldFile("DRIVER", "an earlier image's DRIVER");
    PutOldFile("MUS00", "an earlier image's MUS00");
    const std::string image = WriteImage(d88w::WriteImage(std::vector<Disk>(c.diskACopies, diskA)));
    for (const Terminal terminal : {Terminal::None, Terminal::Stderr}) {
        SCOPED_TRACE(terminal == Terminal::None ? "standard error into a file" : "at a terminal");
        RunOptions options;
        std::string why;
        ASSERT_TRUE(UseLocale(Locale::C, options, why)) << why;
        options.terminal = terminal;
        const RunResult run = RunTool({image}, Work(), options);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(BytesEqual(ConsoleLines(out), run.out)) << Text(run.out);
        const std::vector<std::string>& err = terminal == Terminal::None ? c.piped : c.shown;
        EXPECT_TRUE(BytesEqual(err.empty() ? Bytes{} : ConsoleLines(err), run.err))
            << Text(run.err);
        for (const Fault fault : c.faults) {
            if (fault == Fault::TrackAbsent) {
                ExpectFile("DRIVER", ToBytes("an earlier image's DRIVER"));
            } else if (fault == Fault::SectorMissing) {
                ExpectFile("MUS00", ToBytes("an earlier image's MUS00"));
            }
        }
        EXPECT_TRUE(fs::is_directory(InWork("MUS01")) ==
                    (std::count(c.faults.begin(), c.faults.end(), Fault::DirectoryThere) == 1));
    }
}

const std::string kDriverUnread = "d88cut: DRIVER not written: its first sector (track 72 C 36 H "
                                  "0 R 5) cannot be read; any earlier DRIVER here stays as it was";
const std::string kMus00Short = "d88cut: MUS00 not written: only 3584 of 4608 bytes could be read "
                                "from the image";
const std::string kMus00Stays = "; any earlier MUS00 here stays as it was";
const std::string kMus01Directory = "d88cut: cannot create MUS01: Is a directory";
const std::string kMus01Stays = "; any earlier MUS01 here stays as it was";

INSTANTIATE_TEST_SUITE_P(
    Cases, NotWritten,
    ::testing::Values(NotWrittenCase{"first sector unreadable",
                                     {Fault::TrackAbsent},
                                     1,
                                     {},
                                     {kDriverUnread, "d88cut: 3 of 4 files written"}},
                      NotWrittenCase{
                          "every way at once",
                          {Fault::TrackAbsent, Fault::SectorMissing, Fault::DirectoryThere},
                          1,
                          {kMus00Short, kMus01Directory},
                          {kDriverUnread, kMus00Short + kMus00Stays, kMus01Directory + kMus01Stays,
                           "d88cut: 1 of 4 files written"}},
                      NotWrittenCase{"Disk A twice, the files counted over the run",
                                     {Fault::SectorMissing},
                                     2,
                                     {kMus00Short, kMus00Short},
                                     {kMus00Short + kMus00Stays, kMus00Short + kMus00Stays,
                                      "d88cut: 6 of 8 files written"}}),
    NamedByWhat());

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

D88CUT_PRINTS_AS_WHAT(CommandCase)

using CommandLine = CaseTable<ToolTest, CommandCase>;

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
    "Usage: d88info [-s] [-r] [--files] [--tracks] [--check] [--json] [--] IMAGE...\n";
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
                    "d88info: invalid option -- '\\x1B'\n"
                    "Try 'd88info --help' for more information.\n",
                    StdoutKind::File}),
    NamedByWhat());

// The options are options only alone; a second argument makes the usage error of old, and an
// image of such a name is cut when given as a path.
TEST_F(ConsoleTest, OptionNamesAreImagesAsPaths) {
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
TEST_F(ConsoleTest, UsageLineEscapesArgumentZeroAtATerminal) {
    if (ToolIsWindowsProgram() || !ToolGetsArgumentZero()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const std::string program = "d88\x1b]0;title\x07\x1b[2Jcut\xff";
    struct UsageCase {
        Terminal terminal;
        Locale locale;
        std::string line;
    };
    const std::string escaped = "Usage: d88\\x1B]0;title\\x07\\x1B[2Jcut\\xFF [d88file]";
    for (const UsageCase& c :
         {UsageCase{Terminal::Stderr, Locale::Utf8, escaped},
          UsageCase{Terminal::Stderr, Locale::C, escaped},
          UsageCase{Terminal::None, Locale::Utf8, "Usage: " + program + " [d88file]"}}) {
        SCOPED_TRACE(kLocales.at(c.locale).name +
                     std::string(c.terminal == Terminal::None ? ", a pipe" : ", a terminal"));
        RunOptions options;
        std::string why;
        if (!UseLocale(c.locale, options, why)) {
            continue;
        }
        options.argv0 = program;
        options.terminal = c.terminal;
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
    Locale locale;
    std::string pathHead;  // how "ディスク 集" at the start of the image's name is shown
    std::string nameLine;  // disk 0's name ("ディスク\\") as shown
    std::string kanjiLine; // disk 1's name, Shift_JIS 9B 48 9B 4A ("姨妍"), as shown
};

D88CUT_PRINTS_AS_WHAT(InfoTerminalCase)

using InfoTerminal = CaseTable<ToolTest, InfoTerminalCase>;

// d88info's report is UTF-8 text, a disk's name decoded from Shift_JIS and the path the system's:
// both reach a terminal in its character set, and a pipe as UTF-8 (the path as typed). A quote and
// a backslash are shown as typed; a byte that is no character is escaped. The name 9B 48 9B 4A is
// Shift_JIS for two kanji, whose UTF-8 form ends in bytes that are C1 controls to a terminal that
// shows neither Shift_JIS nor UTF-8.
// At an interactive shell both streams are one terminal: an image that cannot be opened is said
// once, by the summary's line; with standard error elsewhere (a log) that gets its line too.
TEST_F(ToolTest, SummarySaysAnUnopenedImageOnceAtATerminal) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    RunOptions options;
    std::string why;
    ASSERT_TRUE(UseLocale(Locale::C, options, why)) << why;
    options.exe = D88INFO_EXE_PATH;
    options.terminal = Terminal::Both;
    const RunResult both = RunTool({"-s", "missing.d88"}, Work(), options);
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(Text(both.out),
              WithLineEnds("missing.d88: cannot open: No such file or directory\n"));
    options.terminal = Terminal::Stdout;
    const RunResult split = RunTool({"-s", "missing.d88"}, Work(), options);
    EXPECT_EQ(Text(split.out),
              WithLineEnds("missing.d88: cannot open: No such file or directory\n"));
    EXPECT_EQ(Text(split.err), "d88info: cannot open 'missing.d88': No such file or directory\n");
}

TEST_P(InfoTerminal, NamesAndPathsInTheTerminalsCharacterSet) {
    if (ToolIsWindowsProgram()) {
        GTEST_SKIP() << kNoTerminal;
    }
    const InfoTerminalCase& c = GetParam();
    RunOptions options;
    std::string why;
    if (!UseLocale(c.locale, options, why)) {
        GTEST_SKIP() << why;
    }
    Disk disk = d88w::FormattedDisk(1, 16);
    disk.name = "\x83\x66\x83\x42\x83\x58\x83\x4E\\"; // "ディスク" and a backslash
    Disk kanji = d88w::FormattedDisk(1, 16);
    kanji.name = "\x9B\x48\x9B\x4A";
    const std::string head = u8"ディスク 集";
    const std::string name = head + "\\\"\xff.d88";
    const std::string path = WriteImage(d88w::WriteImage({disk, kanji}), name);
    options.exe = D88INFO_EXE_PATH;
    options.terminal = c.terminal;
    const RunResult run = RunTool({path}, Work(), options);
    EXPECT_EQ(run.status, 0);
    const std::string out = Text(run.out);
    const std::string shownPath =
        path.substr(0, path.size() - name.size()) + c.pathHead + "\\\\\"\\xFF.d88";
    EXPECT_EQ(out.rfind("image: " + shownPath + "\ndisks: 2\n", 0), 0u) << out;
    EXPECT_NE(out.find("\ndisk 0: name \"" + c.nameLine + "\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\ndisk 1: name \"" + c.kanjiLine + "\"\n"), std::string::npos) << out;
    if (c.terminal != Terminal::None && MayObeyC1(c.locale)) {
        EXPECT_EQ(FindC1(run.out), std::string::npos) << out;
    }
}

const std::string kNameShiftJis = "\x83\x66\x83\x42\x83\x58\x83\x4E\\\\";
const std::string kKanjiShiftJis = "\x9B\x48\x9B\x4A";

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoTerminal,
    ::testing::Values(InfoTerminalCase{"UTF-8 terminal", Terminal::Stdout, Locale::Utf8,
                                       u8"ディスク 集", u8"ディスク\\\\", u8"姨妍"},
                      InfoTerminalCase{"Shift_JIS terminal", Terminal::Stdout, Locale::ShiftJis,
                                       "\x83\x66\x83\x42\x83\x58\x83\x4E \x8F\x57", kNameShiftJis,
                                       kKanjiShiftJis},
                      InfoTerminalCase{"EUC-JP terminal", Terminal::Stdout, Locale::EucJp,
                                       "\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF \xBD\xB8",
                                       "\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF\\\\", "\xD5\xA9\xD5\xAB"},
                      InfoTerminalCase{"ISO-8859-1 terminal", Terminal::Stdout, Locale::Latin1,
                                       AsciiOnly(u8"ディスク 集"), AsciiOnly(u8"ディスク\\\\"),
                                       AsciiOnly(u8"姨妍")},
                      InfoTerminalCase{"C terminal", Terminal::Stdout, Locale::C,
                                       AsciiOnly(u8"ディスク 集"), AsciiOnly(u8"ディスク\\\\"),
                                       AsciiOnly(u8"姨妍")},
                      InfoTerminalCase{"pipe in a UTF-8 locale", Terminal::None, Locale::Utf8,
                                       u8"ディスク 集", u8"ディスク\\\\", u8"姨妍"},
                      InfoTerminalCase{"pipe in the C locale", Terminal::None, Locale::C,
                                       u8"ディスク 集", u8"ディスク\\\\", u8"姨妍"}),
    NamedByWhat());

} // namespace
