// d88info: shows what a D88 image holds and what d88cut does with each of its disks; checks the
// image's structure; as text or as JSON.
#include "Arguments.h"
#include "Check.h"
#include "D88Image.h"
#include "Escape.h"
#include "Gather.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Output.h"
#include "Reason.h"
#include "TextReport.h"
#include "Utf16.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace {

constexpr char kUsage[] = "Usage: d88info [--tracks] [--check] [--json] IMAGE\n";
constexpr char kHelp[] =
    "Shows every disk of a D88 image: its offset, size, media type, name and tracks, and what\n"
    "d88cut does with it (Disk A, B or C of the set, no signature, or where its walk ends),\n"
    "with every sector it reads whose header reports an error, a deleted mark or an odd size.\n"
    "  --tracks  also list every present track's sector IDs in stored order\n"
    "  --check   also check the whole file's structure: one line per anomaly or note, then\n"
    "            a count; exit status 2 when an anomaly was found, 0 when only notes\n"
    "  --json    write the report as one JSON document (schema: man d88info)\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n";

constexpr int kStatusAnomaly = 2;

struct Options {
    bool tracks = false;
    bool check = false;
    bool json = false;
};

// The flags d88info takes, each setting one member of Options.
struct Flag {
    const char* name;
    bool Options::*member;
};
constexpr Flag kFlags[] = {
    {"--tracks", &Options::tracks},
    {"--check", &Options::check},
    {"--json", &Options::json},
};

D88Image g_reader;

// The open-failure message, with errno saying why.
int OpenFailed(const char* path) {
    const char* reason = Reason(errno);
    StandardError().Printf("d88info: cannot open %s: %s\n",
                           EscapeText(PathForReport(path), TextKind::System).c_str(), reason);
    return 1;
}

int Usage() {
    StandardError().Put(kUsage);
    return 1;
}

// As the GNU tools answer an option they do not know.
int UnknownOption(const char* arg) {
    StandardError().Printf("d88info: unrecognized option '%s'\n"
                           "Try 'd88info --help' for more information.\n",
                           EscapeText(arg, TextKind::System).c_str());
    return 1;
}

// Standard output is d88info's product, its usage text and version included: a write that fails
// is said, and the status is 1. Otherwise `status`.
int Finish(int status) {
    return FinishStandardOutput("d88info", ClosedPipe::Report) ? status : 1;
}

bool Is(const char* arg, const char* longName, const char* shortName) {
    return std::strcmp(arg, longName) == 0 || std::strcmp(arg, shortName) == 0;
}

// The whole run, but for what main() catches.
int Run(int argc, char** argv) {
    KeepStandardDescriptors();
    Options options;
    const char* path = nullptr;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool option = !optionsDone && arg[0] == '-' && arg[1] != '\0';
        if (!option) {
            if (path != nullptr) {
                return Usage();
            }
            path = arg;
            continue;
        }
        // Options that answer at once and read no image.
        const bool help = Is(arg, "--help", "-h");
        if (help || Is(arg, "--version", "-V")) {
            Output& out = StandardOutput();
            if (help) {
                out.Put(kUsage);
                out.Put(kHelp);
            } else {
                out.Put("d88info (d88cut) " D88CUT_VERSION "\n");
            }
            return Finish(0);
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsDone = true;
            continue;
        }
        const Flag* found = nullptr;
        for (const Flag& flag : kFlags) {
            if (std::strcmp(arg, flag.name) == 0) {
                found = &flag;
            }
        }
        if (found == nullptr) {
            return UnknownOption(arg);
        }
        options.*(found->member) = true;
    }
    if (path == nullptr) {
        return Usage();
    }
    // The first disk header is judged, and the check reads the file, byte for byte through a
    // stream of their own, opened before the reader's and, for the check, kept open with it:
    // a file that is swapped or removed later cannot make the two read different files, and a
    // local failure (no descriptor left) is said as such, not blamed on the image. Without the
    // check one open file at a time is enough.
    errno = 0;
    std::FILE* file = OpenImageFile(path);
    if (file == nullptr) {
        return OpenFailed(path);
    }
    std::vector<Implausibility> notD88 = JudgeImageFile(file);
    if (!options.check) {
        std::fclose(file);
        file = nullptr;
    }
    errno = 0;
    if (!g_reader.Open(path)) {
        const int error = errno;
        if (file != nullptr) {
            std::fclose(file);
        }
        errno = error;
        return OpenFailed(path);
    }
    const ImageReport report = GatherReport(g_reader, PathForReport(path).c_str(), options.tracks,
                                            std::move(notD88), file);
    if (file != nullptr) {
        std::fclose(file);
    }
    Output& out = StandardOutput();
    if (options.json) {
        WriteJsonReport(report, out);
    } else {
        WriteTextReport(report, out);
    }
    return Finish(options.check && report.check.anomalies > 0 ? kStatusAnomaly : 0);
}

// A report may need more memory than the system grants: --tracks on a 43 MB image of 64 disks
// of 164 tracks of 256 records takes some 160 MB, more than a limit such as `ulimit -v 100000`
// allows. That is said, never ended in an abort and a core file.
int RunCatching(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("d88info: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "d88info: %s\n", error.what());
    }
    return 1;
}

} // namespace

D88CUT_PROGRAM_ENTRY(RunCatching)
