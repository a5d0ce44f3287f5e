// d88info: shows what D88 images hold and what d88cut does with each of their disks; checks
// their structure; as text, as JSON or one line an image. The run in its order: the command line
// is parsed, then each image is opened, gathered and rendered in turn, and the worst image's
// status is the run's.
#include "ArchiveReader.h"
#include "Arguments.h"
#include "D88Image.h"
#include "Escape.h"
#include "Gather.h"
#include "GatherFiles.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Output.h"
#include "Reason.h"
#include "TextReport.h"
#include "Utf16.h"
#include "Walk.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// What differs on Windows: the help's lines for the schema and the help (no man page there: the
// zip holds the schema beside the program).
#ifdef _WIN32
#define D88INFO_HELP_JSON_AND_HELP                                                                 \
    "      --json       write each report as one JSON document (its schema:\n"                     \
    "                   d88info.schema.json, beside d88info.exe); with several images, one\n"      \
    "                   document a line (JSON Lines)\n"                                            \
    "  -h, --help, /?   show this text\n"
#else
#define D88INFO_HELP_JSON_AND_HELP                                                                 \
    "      --json       write each report as one JSON document (schema: man d88info); with\n"      \
    "                   several images, one document a line (JSON Lines)\n"                        \
    "  -h, --help       show this text\n"
#endif

constexpr char kUsage[] =
    "Usage: d88info [-s] [-r] [--files] [--tracks] [--check] [--json] [--] IMAGE...\n";
constexpr char kHelp[] =
    "Shows every disk of each D88 image: its offset, size, media type, name and tracks, and\n"
    "what d88cut does with it (Disk A, B or C of the set, no signature, or where its walk\n"
    "ends), with every sector it reads whose header reports an error, a deleted mark or an odd\n"
    "size. With several images (or -r) every line after an image's first begins with its path.\n"
    "Each member of a zip, LZH, 7z or gzip file is an image of its own, ARCHIVE[MEMBER].\n"
    "  -s, --summary    one line an image: what it is, its disks' media and sizes, its disks\n"
    "                   of the set, whether d88cut cuts all of Disk A in full from sound\n"
    "                   sectors; then a count line when there are several; with --json one\n"
    "                   JSON object an image instead, one a line\n"
    "  -r, --recursive  read every file in the folders given and in their folders, sorted by\n"
    "                   name; every other entry is said too: a symbolic link is not followed,\n"
    "                   a FIFO or a device not read\n"
    "      --files      also list each disk's file system (N88-BASIC, Hu-BASIC, F-BASIC,\n"
    "                   FAT12, CP/M) and its files: name, size, type, date; free space\n"
    "      --tracks     also list every present track's sector IDs in stored order\n"
    "      --check      also check each file's structure: one line per anomaly or note, then\n"
    "                   a count\n" D88INFO_HELP_JSON_AND_HELP
    "  -V, --version    show the version\n"
    "  --               ends the options: every argument after it is an image\n"
    "Short options may be grouped (-sr). Exit status: the sum of the bits any image set:\n"
    "  0 all well\n"
    "  1 trouble: a wrong command line, an image or folder that cannot be opened or read,\n"
    "    output that failed, out of memory\n"
    "  2 --check found an anomaly\n"
    "  4 a file of Disk A not cut in full\n"
    "  8 a file that is not a D88 image\n";

// The exit status is made of these bits, as fsck's is: each image sets those it gives, and the
// run's status holds every bit any image set, so that one picture beside a damaged set does not
// hide it.
constexpr int kStatusTrouble = 1;
constexpr int kStatusAnomaly = 2;
constexpr int kStatusDiskANotCut = 4;
constexpr int kStatusNotD88 = 8;

struct Options {
    bool summary = false;
    bool recursive = false;
    bool tracks = false;
    bool files = false;
    bool check = false;
    bool json = false;
    std::vector<const char*> images;
};

// What the run has met so far, for its status and the summary's count line. Every entry the
// run meets is counted once, as an image and in one of the parts of the count line.
struct Tally {
    int status = 0;
    bool archives = false; // an archive was met: its members are images of their own
    std::int32_t images = 0;
    std::int32_t unopened = 0;
    std::int32_t notD88 = 0;
    std::int32_t withDiskA = 0;
    std::int32_t diskANotCut = 0;
    std::int32_t withAnomalies = 0;
    std::int32_t links = 0;  // symbolic links in a folder, not followed
    std::int32_t unread = 0; // FIFOs, sockets and devices in a folder, not read
};

D88Image g_reader;

// Standard output is d88info's product, its usage text and version included: a write that fails
// is said, and the status is 1. Otherwise `status`.
int Finish(int status) {
    return FinishStandardOutput("d88info", ClosedPipe::Report) ? status : kStatusTrouble;
}

// As the GNU tools say a command line they cannot take: `message`, a whole line.
int UsageError(const std::string& message) {
    StandardError().Put(message);
    StandardError().Put("Try 'd88info --help' for more information.\n");
    return kStatusTrouble;
}

// The options, as getopt_long reads them: short ones may be grouped (-sr) and every option may
// stand anywhere before "--".
enum LongOnly { kTracks = 256, kCheck, kJson, kFiles };
constexpr char kShortOptions[] = "srhV";
const option kLongOptions[] = {
    {"summary", no_argument, nullptr, 's'},
    {"recursive", no_argument, nullptr, 'r'},
    {"tracks", no_argument, nullptr, kTracks},
    {"check", no_argument, nullptr, kCheck},
    {"json", no_argument, nullptr, kJson},
    {"files", no_argument, nullptr, kFiles},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Help and version, which answer at once and read no image. The run's status: 0, or 1 when
// standard output failed.
int Answer(bool help) {
    Output& out = StandardOutput();
    if (help) {
        out.Put(kUsage);
        out.Put(kHelp);
    } else {
        out.Put("d88info (d88cut) " D88CUT_VERSION "\n");
    }
    return Finish(0);
}

// What getopt_long could not take, said as the GNU tools say it, the text escaped as any
// argument is (getopt's own message would reach a terminal raw): a short option by its letter,
// a long one by the word, which getopt_long has just passed.
int OptionError(char** argv) {
    if (optopt != 0) {
        return UsageError("d88info: invalid option -- " +
                          QuotePath(std::string(1, static_cast<char>(optopt))) + "\n");
    }
    return UsageError("d88info: unrecognized option " + QuotePath(argv[optind - 1]) + "\n");
}

// The name that stands for standard input.
constexpr char kStandardInput[] = "-";
// Why a stream longer than d88::kMaxStreamBytes is not read.
constexpr char kStreamTooLong[] = "longer than 128 MiB, the most read from a pipe or standard "
                                  "input";
static_assert(d88::kMaxStreamBytes == std::int64_t{128} << 20, "the limit as kStreamTooLong says");

// Reads the command line into `options`. False when the run ends here, with `status`: help and
// version answered, or a usage error said.
bool ParseArguments(int argc, char** argv, Options& options, int& status) {
    // "/?" on Windows asks for the help wherever it stands before "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (AsksForWindowsHelp(argv[i])) {
            status = Answer(true);
            return false;
        }
    }
    opterr = 0;
    optind = 1;
    for (;;) {
        const int opt = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (opt == -1) {
            break;
        }
        switch (opt) {
        case 's':
            options.summary = true;
            break;
        case 'r':
            options.recursive = true;
            break;
        case kTracks:
            options.tracks = true;
            break;
        case kCheck:
            options.check = true;
            break;
        case kJson:
            options.json = true;
            break;
        case kFiles:
            options.files = true;
            break;
        case 'h':
        case 'V':
            status = Answer(opt == 'h');
            return false;
        default:
            status = OptionError(argv);
            return false;
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.images.push_back(argv[i]);
    }
    if (options.summary && options.tracks) {
        status = UsageError("d88info: --summary shows one line an image: no --tracks\n");
        return false;
    }
    if (options.images.empty()) {
        StandardError().Put(kUsage);
        status = kStatusTrouble;
        return false;
    }
    return true;
}

// The status bits one image's report gives the run.
int ImageStatus(const ImageReport& report) {
    int status = report.notD88.empty() ? 0 : kStatusNotD88;
    for (const DiskInfo& disk : report.disks) {
        if (!AllCutInFull(disk.d88cut)) {
            status |= kStatusDiskANotCut;
        }
    }
    if (report.checked && report.check.anomalies > 0) {
        status |= kStatusAnomaly;
    }
    return status;
}

void CountImage(const ImageReport& report, Tally& tally) {
    const int status = ImageStatus(report);
    tally.status |= status;
    const bool notD88 = (status & kStatusNotD88) != 0;
    tally.notD88 += notD88 ? 1 : 0;
    tally.diskANotCut += (status & kStatusDiskANotCut) != 0 ? 1 : 0;
    bool diskA = false;
    for (const DiskInfo& disk : report.disks) {
        diskA = diskA || disk.d88cut.verdict == Verdict::DiskA;
    }
    tally.withDiskA += diskA && !notD88 ? 1 : 0;
    tally.withAnomalies += report.checked && report.check.anomalies > 0 ? 1 : 0;
}

// Said where the entry's report would be, and the run goes on: "cannot open 'PATH': REASON" (or
// "cannot read", `verb`) on standard error, and the summary's line for it, which begins with the
// path as each of its lines does. Where both lines would reach one person at a terminal, the
// summary's says it once.
void SayCannot(const char* verb, const std::string& path, const char* reason,
               const Options& options, Tally& tally) {
    Output& out = StandardOutput();
    if (options.summary && options.json) {
        WriteJsonSummaryCannot(path, verb, reason, out);
    } else if (options.summary) {
        out.Printf("%s: cannot %s: %s\n", EscapeText(path, TextKind::System).c_str(), verb, reason);
    }
    // Before the message, so that a log of both streams holds them in order.
    out.Flush();
    if (!options.summary || !out.IsConsole() || !StandardError().IsConsole()) {
        StandardError().Printf("d88info: cannot %s %s: %s\n", verb, QuotePath(path).c_str(),
                               reason);
    }
    ++tally.unopened;
    tally.status |= kStatusTrouble;
}

void SayCannotOpen(const std::string& path, const char* reason, const Options& options,
                   Tally& tally) {
    SayCannot("open", path, reason, options, tally);
}

// An entry of a folder that the walk does not read, said and counted: "PATH: WHAT", a line of
// the report where a report is text, else (the report's or the summary's JSON Lines) on
// standard error beside the documents, the path quoted there as every message of standard
// error quotes it.
void SayPassedOver(const std::string& path, const char* what, const Options& options) {
    if (options.json) {
        StandardOutput().Flush();
        StandardError().Put("d88info: " + QuotePath(path) + ": " + what + "\n");
    } else {
        StandardOutput().Put(EscapeText(path, TextKind::System) + ": " + what + "\n");
    }
}

// The bytes of an image read whole: a stream, and an image to be checked.
std::vector<std::uint8_t> g_imageBytes;

// Reads `path` (nullptr: standard input) whole into g_imageBytes and opens the reader on them.
// False once said why not.
bool OpenStream(const char* path, const std::string& shown, const Options& options, Tally& tally) {
    std::FILE* stream = OpenImageStream(path);
    if (stream == nullptr) {
        SayCannotOpen(shown, Reason(errno), options, tally);
        return false;
    }
    const int error = d88::ReadStream(stream, g_imageBytes);
    if (path != nullptr) {
        std::fclose(stream);
    }
    if (error == EFBIG) {
        SayCannot("read", shown, kStreamTooLong, options, tally);
        return false;
    }
    if (error != 0) {
        SayCannot("read", shown, Reason(error), options, tally);
        return false;
    }
    return g_reader.OpenMemory(g_imageBytes.data(), static_cast<std::int64_t>(g_imageBytes.size()));
}

// Opens one image for the reader, by `path`, shown as `shown`; its report is gathered from the one
// source opened here. A file whose reads fail (/proc/self/mem, a failing disk) cannot be read: the
// reader would index no disk in it, which is no verdict on the file. A path that cannot be
// positioned (a pipe, a FIFO, `<(...)`) and "-", standard input, are read whole into memory, up to
// the stream limit. An image to be checked is read whole too: the check reads every record of every
// track, which crafted track tables can weave so that each lies in another block than the one
// before.
bool OpenImage(const std::string& shown, const char* path, const Options& options, Tally& tally) {
    if (std::strcmp(path, kStandardInput) == 0) {
        return OpenStream(nullptr, shown, options, tally);
    }
    if (IsStreamPath(path)) {
        return OpenStream(path, shown, options, tally);
    }
    errno = 0;
    if (!g_reader.Open(path)) {
        const int error = errno;
        if (g_reader.IsReadFailure()) {
            SayCannot("read", shown, Reason(error != 0 ? error : EIO), options, tally);
            return false;
        }
        if (error == ESPIPE) {
            return OpenStream(path, shown, options, tally);
        }
        SayCannotOpen(shown, Reason(error), options, tally);
        return false;
    }
    const std::int64_t length = g_reader.GetImageLength();
    if (options.check && length <= d88::kMaxStreamBytes) {
        try {
            g_imageBytes.resize(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            // No room to hold it: the check reads through the reader's blocks, slower.
            std::vector<std::uint8_t>().swap(g_imageBytes);
            return true;
        }
        errno = 0;
        if (!g_reader.ReadBytes(0, g_imageBytes.data(), static_cast<std::int32_t>(length))) {
            const int error = g_reader.GetReadError();
            if (error != 0) {
                g_reader.Open(nullptr);
                SayCannot("read", shown, Reason(error), options, tally);
                return false;
            }
            // Cut short since it was opened: the check reads what the file holds now.
            g_imageBytes.clear();
            return true;
        }
        g_reader.OpenMemory(g_imageBytes.data(), length);
    }
    return true;
}

void Render(const ImageReport& report, const Options& options, bool several, Output& out) {
    if (options.summary && options.json) {
        WriteJsonSummary(report, out);
    } else if (options.summary) {
        WriteSummaryLine(report, out);
    } else if (options.json) {
        WriteJsonReport(report, several, out);
    } else {
        WriteTextReport(report, several, out);
    }
}

// Says that the image shown as `name` needs more memory than the system grants (--tracks on
// an image of 64 disks of 164 tracks of 256 records takes some 60 MB, more than `ulimit -v
// 50000` allows): that image is said to be too large, counted as not opened, and the run goes on.
void SayOutOfMemory(const std::string& name, Tally& tally) {
    g_reader.Open(nullptr);
    StandardOutput().Flush();
    StandardError().Printf("d88info: cannot report on %s: out of memory\n",
                           QuotePath(name).c_str());
    ++tally.unopened;
    tally.status |= kStatusTrouble;
}

// Gathers and renders the report on the image open in g_reader, shown as `name` (from the
// archive `source` unless null), and closes it.
void ReportOpenImage(const std::string& name, const ArchiveSource* source, const Options& options,
                     bool several, Tally& tally) {
    try {
        ImageReport report = GatherReport(g_reader, name, options.tracks, options.check);
        if (options.files) {
            GatherFileSystems(g_reader, report);
        }
        // A read that failed after the image opened (a failing medium) made some of it look
        // missing: the report stands, and the failure is said after it.
        const int readError = g_reader.GetReadError();
        g_reader.Open(nullptr);
        if (source != nullptr) {
            report.archived = true;
            report.source = *source;
        }
        Render(report, options, several, StandardOutput());
        CountImage(report, tally);
        if (readError != 0) {
            StandardOutput().Flush();
            StandardError().Printf("d88info: cannot read %s: %s\n", QuotePath(name).c_str(),
                                   Reason(readError));
            tally.status |= kStatusTrouble;
        }
    } catch (const std::bad_alloc&) {
        SayOutOfMemory(name, tally);
    }
}

// A member that is itself an archive is reported as such and not opened: one level only, so
// that a crafted nest costs no more than one archive.
ImageReport NestedArchiveReport(const std::string& name, const char* format) {
    ImageReport report{};
    report.path = name;
    report.notD88.push_back(
        Implausibility{"archive", std::string("a ") + format + " archive, not opened"});
    return report;
}

// Every member of the archive open in `archive`, shown as `path`, each an image of its own,
// named with the archive's path (ArchivedImageName). A member that cannot be read is said and
// the next one follows; damage ends the archive.
void ReportArchive(const std::string& path, ArchiveReader& archive, const Options& options,
                   Tally& tally) {
    tally.archives = true;
    ArchiveMember member;
    for (;;) {
        const MemberResult result = archive.ReadMember(member);
        if (result == MemberResult::End) {
            return;
        }
        ++tally.images;
        if (result != MemberResult::Member) {
            SayCannot("read", path, archive.GetError().c_str(), options, tally);
            if (result == MemberResult::Failed) {
                return;
            }
            continue;
        }
        const ArchiveSource source{path, member.name};
        const std::string name = ArchivedImageName(path, member.name);
        ArchiveReader nested;
        const auto size = static_cast<std::int64_t>(member.bytes.size());
        if (nested.OpenMemory(member.bytes.data(), size) == ArchiveKind::Archive) {
            ImageReport report = NestedArchiveReport(name, nested.GetFormatName());
            report.archived = true;
            report.source = source;
            Render(report, options, true, StandardOutput());
            CountImage(report, tally);
            continue;
        }
        g_reader.OpenMemory(member.bytes.data(), size);
        ReportOpenImage(name, &source, options, true, tally);
    }
}

// One image shown as `shown` and opened as `openPath`, from its open to its report, or every
// member of an archive. Standard input is read by OpenImage alone.
void ReportImage(const std::string& shown, const char* openPath, const Options& options,
                 bool several, Tally& tally) {
    ArchiveReader archive;
    if (std::strcmp(openPath, kStandardInput) != 0 &&
        archive.OpenFile(openPath) == ArchiveKind::Archive) {
        ReportArchive(shown, archive, options, tally);
        return;
    }
    ++tally.images;
    try {
        if (!OpenImage(shown, openPath, options, tally)) {
            return;
        }
    } catch (const std::bad_alloc&) {
        SayOutOfMemory(shown, tally);
        return;
    }
    ReportOpenImage(shown, nullptr, options, several, tally);
}

std::string Joined(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return separated ? folder + name : folder + kFolderSeparator + name;
}

bool WalkFolder(const std::string& shown, const std::string& name, const WalkPlace& from,
                const Options& options, bool several, Tally& tally);

// The folder shown as `shown`, which the walk has entered as `place`, and its entries `names`:
// every entry said and counted: a file reported as an image, a folder walked in turn, a
// symbolic link not followed whatever it names, and what is neither file nor folder (a FIFO, a
// socket, a device) not read, as reading one could wait for ever. Only one folder's names are
// held at a time, besides the folders above it. Leaves the folder; false when the walk could not
// go back up from it, and so cannot go on where it was.
bool WalkEntered(const std::string& shown, const WalkPlace& place,
                 const std::vector<std::string>& names, const Options& options, bool several,
                 Tally& tally) {
    bool onPlace = true;
    for (auto entry = names.begin(); onPlace && entry != names.end(); ++entry) {
        const std::string path = Joined(shown, *entry);
        EntryKind kind = EntryKind::Other;
        const int kindError = EntryKindOf(place, *entry, kind);
        if (kindError != 0) {
            ++tally.images;
            SayCannotOpen(path, Reason(kindError), options, tally);
        } else if (kind == EntryKind::Folder) {
            onPlace = WalkFolder(path, *entry, place, options, several, tally);
        } else if (kind == EntryKind::File) {
            ReportImage(path, EntryOpenPath(place, *entry).c_str(), options, several, tally);
        } else {
            ++tally.images;
            const bool link = kind == EntryKind::Link;
            (link ? tally.links : tally.unread) += 1;
            SayPassedOver(path,
                          link ? "symbolic link, not followed" : "not a regular file, not read",
                          options);
        }
    }
    const int leaveError = LeaveFolder(place);
    if (leaveError != 0) {
        StandardOutput().Flush();
        StandardError().Printf("d88info: cannot go back up from %s: %s; the folders above it are "
                               "not read further\n",
                               QuotePath(shown).c_str(), Reason(leaveError));
        tally.status |= kStatusTrouble;
    }
    return onPlace && leaveError == 0;
}

// The folder `name` of the folder `from`, shown as `shown`. A folder that cannot be listed
// counts as an entry not opened.
bool WalkFolder(const std::string& shown, const std::string& name, const WalkPlace& from,
                const Options& options, bool several, Tally& tally) {
    WalkPlace place;
    std::vector<std::string> names;
    const int error = EnterFolder(name, false, from, place, names);
    if (error != 0) {
        ++tally.images;
        SayCannotOpen(shown, Reason(error), options, tally);
        return true;
    }
    return WalkEntered(shown, place, names, options, several, tally);
}

// A path of the command line: an image as given, or with -r a folder's entries. The path is
// taken as the user named it, a link included: with -r a folder given is walked, and anything
// else is read as an image, whatever it is.
void ReportGiven(const char* arg, const Options& options, bool several, Tally& tally) {
    const std::string shown = PathForReport(arg);
    // "-" is standard input, never a folder.
    if (options.recursive && std::strcmp(arg, kStandardInput) != 0) {
        WalkPlace place;
        std::vector<std::string> names;
        const int error = EnterFolder(arg, true, WalkPlace{}, place, names);
        if (error == 0) {
            WalkEntered(shown, place, names, options, several, tally);
            return;
        }
        if (error != ENOTDIR) {
            ++tally.images;
            SayCannotOpen(shown, Reason(error), options, tally);
            return;
        }
    }
    ReportImage(shown, arg, options, several, tally);
}

// The summary's last line, after several images; its parts add up to the first count.
void WriteCountLine(const Tally& tally, const Options& options, Output& out) {
    const std::int32_t d88 =
        tally.images - tally.unopened - tally.notD88 - tally.links - tally.unread;
    out.Printf("total: %d image%s: %d D88 image%s (%d with Disk A, %d of them not cut in full), "
               "%d not D88 image%s, %d not opened, %d not followed, %d not read",
               tally.images, tally.images == 1 ? "" : "s", d88, d88 == 1 ? "" : "s",
               tally.withDiskA, tally.diskANotCut, tally.notD88, tally.notD88 == 1 ? "" : "s",
               tally.unopened, tally.links, tally.unread);
    if (options.check) {
        out.Printf("; %d with anomalies", tally.withAnomalies);
    }
    out.Put('\n');
}

// The whole run, but for what main() catches.
int Run(int argc, char** argv) {
    KeepStandardDescriptors();
    Options options;
    int status = 0;
    if (!ParseArguments(argc, argv, options, status)) {
        return status;
    }
    const bool several = options.images.size() > 1 || options.recursive;
    Tally tally;
    for (const char* image : options.images) {
        ReportGiven(image, options, several, tally);
    }
    // A program counts the objects of -s --json itself.
    if (options.summary && (several || tally.archives) && !options.json) {
        WriteCountLine(tally, options, StandardOutput());
    }
    return Finish(tally.status);
}

int RunCatching(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("d88info: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "d88info: %s\n", error.what());
    }
    return kStatusTrouble;
}

} // namespace

D88CUT_PROGRAM_ENTRY(RunCatching)
