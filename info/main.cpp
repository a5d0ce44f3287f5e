// d88info: shows what D88 images hold and what d88cut does with each of their disks; checks
// their structure; as text, as JSON or one line an image. The run in its order: the command line
// is parsed, then each image is opened, gathered and rendered in turn, and the worst image's
// status is the run's.
#include "ArchiveReader.h"
#include "Arguments.h"
#include "D88Image.h"
#include "Escape.h"
#include "Gather.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Output.h"
#include "Reason.h"
#include "TextReport.h"
#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What differs on Windows: the help's lines for the schema and the help (no man page there: the
// zip holds the schema beside the program), and a folder's path as the file system takes it and
// a name in it as the programs carry text: UTF-8 on Windows, whatever its UTF-16 holds
// (Utf16.h); the bytes elsewhere.
#ifdef _WIN32
#define D88INFO_HELP_JSON_AND_HELP                                                                 \
    "      --json       write each report as one JSON document (its schema:\n"                     \
    "                   d88info.schema.json, beside d88info.exe); with several images, one\n"      \
    "                   document a line (JSON Lines)\n"                                            \
    "  -h, --help, /?   show this text\n"
fs::path FolderPath(const std::string& path) {
    return fs::path(WideFromUtf8(path.c_str()));
}
std::string NameText(const fs::path& name) {
    return Utf8FromWide(name.c_str());
}
#else
#define D88INFO_HELP_JSON_AND_HELP                                                                 \
    "      --json       write each report as one JSON document (schema: man d88info); with\n"      \
    "                   several images, one document a line (JSON Lines)\n"                        \
    "  -h, --help       show this text\n"
fs::path FolderPath(const std::string& path) {
    return fs::path(path);
}
std::string NameText(const fs::path& name) {
    return name.string();
}
#endif

constexpr char kUsage[] = "Usage: d88info [-s] [-r] [--tracks] [--check] [--json] [--] IMAGE...\n";
constexpr char kHelp[] =
    "Shows every disk of each D88 image: its offset, size, media type, name and tracks, and\n"
    "what d88cut does with it (Disk A, B or C of the set, no signature, or where its walk\n"
    "ends), with every sector it reads whose header reports an error, a deleted mark or an odd\n"
    "size. With several images (or -r) every line after an image's first begins with its path.\n"
    "Each member of a zip, LZH, 7z or gzip file is an image of its own, ARCHIVE[MEMBER].\n"
    "  -s, --summary    one line an image: what it is, its disks of the set, whether d88cut\n"
    "                   cuts all of Disk A; then a count line when there are several\n"
    "  -r, --recursive  read every file in the folders given and in their folders, sorted by\n"
    "                   name; symbolic links in them are not followed\n"
    "      --tracks     also list every present track's sector IDs in stored order\n"
    "      --check      also check each file's structure: one line per anomaly or note, then\n"
    "                   a count\n" D88INFO_HELP_JSON_AND_HELP
    "  -V, --version    show the version\n"
    "  --               ends the options: every argument after it is an image\n"
    "Exit status, the worst image deciding: 0 all well; 1 an image or folder could not be\n"
    "read, a usage error, or the output failed (before any other); 4 not a D88 image; 3 Disk A\n"
    "found but a file of it not cut in full; 2 --check found an anomaly.\n";

// The exit statuses. Trouble (1) outranks the rest; among the others the higher is the worse.
constexpr int kStatusTrouble = 1;
constexpr int kStatusAnomaly = 2;
constexpr int kStatusDiskANotCut = 3;
constexpr int kStatusNotD88 = 4;

int Worse(int a, int b) {
    if (a == kStatusTrouble || b == kStatusTrouble) {
        return kStatusTrouble;
    }
    return std::max(a, b);
}

struct Options {
    bool summary = false;
    bool recursive = false;
    bool tracks = false;
    bool check = false;
    bool json = false;
    std::vector<const char*> images;
};

// The flags d88info takes, each a word of its own, each setting one member of Options.
struct Flag {
    const char* longName;
    const char* shortName; // or nullptr
    bool Options::*member;
};
constexpr Flag kFlags[] = {
    {"--summary", "-s", &Options::summary},  {"--recursive", "-r", &Options::recursive},
    {"--tracks", nullptr, &Options::tracks}, {"--check", nullptr, &Options::check},
    {"--json", nullptr, &Options::json},
};

// What the run has met so far, for its status and the summary's count line.
struct Tally {
    int status = 0;
    bool archives = false; // an archive was met: its members are images of their own
    std::int32_t images = 0;
    std::int32_t unopened = 0;
    std::int32_t notD88 = 0;
    std::int32_t withDiskA = 0;
    std::int32_t diskANotCut = 0;
    std::int32_t withAnomalies = 0;
};

D88Image g_reader;

// The name that stands for standard input.
constexpr char kStandardInput[] = "-";
// Why a stream longer than d88::kMaxStreamBytes is not read.
constexpr char kStreamTooLong[] = "longer than 128 MiB, the most read from a pipe or standard "
                                  "input";
static_assert(d88::kMaxStreamBytes == std::int64_t{128} << 20, "the limit as kStreamTooLong says");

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

bool Is(const char* arg, const char* longName, const char* shortName) {
    return std::strcmp(arg, longName) == 0 ||
           (shortName != nullptr && std::strcmp(arg, shortName) == 0);
}

// Reads the command line into `options`. False when the run ends here, with `status`: help and
// version answered, or a usage error said.
bool ParseArguments(int argc, char** argv, Options& options, int& status) {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool option =
            !optionsDone && ((arg[0] == '-' && arg[1] != '\0') || AsksForWindowsHelp(arg));
        if (!option) {
            options.images.push_back(arg);
            continue;
        }
        // Options that answer at once and read no image.
        const bool help = Is(arg, "--help", "-h") || AsksForWindowsHelp(arg);
        if (help || Is(arg, "--version", "-V")) {
            Output& out = StandardOutput();
            if (help) {
                out.Put(kUsage);
                out.Put(kHelp);
            } else {
                out.Put("d88info (d88cut) " D88CUT_VERSION "\n");
            }
            status = Finish(0);
            return false;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsDone = true;
            continue;
        }
        const Flag* found = nullptr;
        for (const Flag& flag : kFlags) {
            if (Is(arg, flag.longName, flag.shortName)) {
                found = &flag;
            }
        }
        if (found == nullptr) {
            status = UsageError("d88info: unrecognized option " + QuotePath(arg) + "\n");
            return false;
        }
        options.*(found->member) = true;
    }
    if (options.summary && (options.tracks || options.json)) {
        status = UsageError("d88info: --summary shows one line an image: no --tracks, no --json\n");
        return false;
    }
    if (options.images.empty()) {
        StandardError().Put(kUsage);
        status = kStatusTrouble;
        return false;
    }
    return true;
}

// The status one image's report gives the run.
int ImageStatus(const ImageReport& report) {
    if (!report.notD88.empty()) {
        return kStatusNotD88;
    }
    for (const DiskInfo& disk : report.disks) {
        for (const FileInfo& file : disk.d88cut.files) {
            if (file.result != FileResult::Cut) {
                return kStatusDiskANotCut;
            }
        }
    }
    return report.checked && report.check.anomalies > 0 ? kStatusAnomaly : 0;
}

void CountImage(const ImageReport& report, Tally& tally) {
    const int status = ImageStatus(report);
    tally.status = Worse(tally.status, status);
    tally.notD88 += status == kStatusNotD88 ? 1 : 0;
    tally.diskANotCut += status == kStatusDiskANotCut ? 1 : 0;
    bool diskA = false;
    for (const DiskInfo& disk : report.disks) {
        diskA = diskA || disk.d88cut.verdict == Verdict::DiskA;
    }
    tally.withDiskA += diskA && status != kStatusNotD88 ? 1 : 0;
    tally.withAnomalies += report.checked && report.check.anomalies > 0 ? 1 : 0;
}

// Said where the image's report would be, and the run goes on: "cannot open 'PATH': REASON" (or
// "cannot read", `verb`) on standard error, and the summary's line for it, which begins with the
// path as each of its lines does.
void SayCannot(const char* verb, const std::string& path, const char* reason,
               const Options& options, Tally& tally) {
    Output& out = StandardOutput();
    if (options.summary) {
        out.Printf("%s: cannot %s: %s\n", EscapeText(path, TextKind::System).c_str(), verb, reason);
    }
    // Before the message, so that a log of both streams holds them in order.
    out.Flush();
    StandardError().Printf("d88info: cannot %s %s: %s\n", verb, QuotePath(path).c_str(), reason);
    ++tally.unopened;
    tally.status = kStatusTrouble;
}

void SayCannotOpen(const std::string& path, const char* reason, const Options& options,
                   Tally& tally) {
    SayCannot("open", path, reason, options, tally);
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

// Opens one image for the reader; its report is gathered from the one source opened here. A
// file whose reads fail (/proc/self/mem, a failing disk) cannot be read: the reader would index
// no disk in it, which is no verdict on the file. A path that cannot be positioned (a pipe, a
// FIFO, `<(...)`) and "-", standard input, are read whole into memory, up to the stream limit.
// An image to be checked is read whole too: the check reads every record of every track, which
// crafted track tables can weave so that each lies in another block than the one before.
bool OpenImage(const char* path, const Options& options, Tally& tally) {
    const std::string shown = PathForReport(path);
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
    if (options.summary) {
        WriteSummaryLine(report, out);
    } else if (options.json) {
        WriteJsonReport(report, several, out);
    } else {
        WriteTextReport(report, several, out);
    }
}

// Says that the image named `name` needs more memory than the system grants (--tracks on an
// image of 64 disks of 164 tracks of 256 records takes some 60 MB, more than `ulimit -v 50000`
// allows): that image is said to be too large, and the run goes on.
void SayOutOfMemory(const std::string& name, Tally& tally) {
    g_reader.Open(nullptr);
    StandardOutput().Flush();
    StandardError().Printf("d88info: cannot report on %s: out of memory\n",
                           QuotePath(name).c_str());
    tally.status = kStatusTrouble;
}

// Gathers and renders the report on the image open in g_reader, named `name` (from the archive
// `source` unless null), and closes it.
void ReportOpenImage(const std::string& name, const ArchiveSource* source, const Options& options,
                     bool several, Tally& tally) {
    try {
        ImageReport report = GatherReport(g_reader, name, options.tracks, options.check);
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
            tally.status = kStatusTrouble;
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

// Every member of the archive open in `archive`, each an image of its own, named with the
// archive's path (ArchivedImageName). A member that cannot be read is said and the next one
// follows; damage ends the archive.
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

// One image, from its open to its report, or every member of an archive.
void ReportImage(const char* path, const Options& options, bool several, Tally& tally) {
    // Standard input is read by OpenImage alone.
    ArchiveReader archive;
    if (std::strcmp(path, kStandardInput) != 0 && archive.OpenFile(path) == ArchiveKind::Archive) {
        ReportArchive(PathForReport(path), archive, options, tally);
        return;
    }
    ++tally.images;
    try {
        if (!OpenImage(path, options, tally)) {
            return;
        }
    } catch (const std::bad_alloc&) {
        SayOutOfMemory(PathForReport(path), tally);
        return;
    }
    ReportOpenImage(PathForReport(path), nullptr, options, several, tally);
}

// "cannot open" for a folder that cannot be listed, with the system's reason.
std::string ErrorText(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() ? Reason(condition.value())
                                                           : error.message();
}

void ReportPath(const std::string& path, const Options& options, bool several, Tally& tally);

// Every entry of the folder, sorted by name (byte order), each reported as ReportPath does; a
// symbolic link is passed over, whatever it names, and so is what is neither file nor folder
// once said. Only one folder's names are held at a time, besides the folders above it.
void ReportFolder(const std::string& folder, const Options& options, bool several, Tally& tally) {
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator entry(FolderPath(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(NameText(entry->path().filename()));
    }
    if (error) {
        SayCannotOpen(folder, ErrorText(error).c_str(), options, tally);
        return;
    }
    std::sort(names.begin(), names.end());
    const bool slash = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    for (const std::string& name : names) {
        ReportPath(folder + (slash ? "" : "/") + name, options, several, tally);
    }
}

// An image as given, or with -r a folder's files. A path given on the command line is taken as
// the user named it, a link included; in a folder, links are not followed, and a FIFO, a
// socket or a device is no image (reading one could wait for ever).
void ReportPath(const std::string& path, const Options& options, bool several, Tally& tally,
                bool given) {
    if (options.recursive && !(given && path == kStandardInput)) {
        std::error_code error;
        const fs::file_status status = given ? fs::status(FolderPath(path), error)
                                             : fs::symlink_status(FolderPath(path), error);
        if (!error && fs::is_symlink(status)) {
            return;
        }
        if (!error && fs::is_directory(status)) {
            ReportFolder(path, options, several, tally);
            return;
        }
        if (!error && !given && !fs::is_regular_file(status)) {
            ++tally.images;
            SayCannotOpen(path, "not a regular file", options, tally);
            return;
        }
    }
    ReportImage(path.c_str(), options, several, tally);
}

void ReportPath(const std::string& path, const Options& options, bool several, Tally& tally) {
    ReportPath(path, options, several, tally, false);
}

// The summary's last line, after several images.
void WriteCountLine(const Tally& tally, const Options& options, Output& out) {
    const std::int32_t d88 = tally.images - tally.unopened - tally.notD88;
    out.Printf("total: %d image%s: %d D88 image%s (%d with Disk A, %d of them not cut in full), "
               "%d not D88 image%s, %d not opened",
               tally.images, tally.images == 1 ? "" : "s", d88, d88 == 1 ? "" : "s",
               tally.withDiskA, tally.diskANotCut, tally.notD88, tally.notD88 == 1 ? "" : "s",
               tally.unopened);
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
        ReportPath(image, options, several, tally, true);
    }
    if (options.summary && (several || tally.archives)) {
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
