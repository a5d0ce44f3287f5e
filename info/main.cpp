// d88info: shows what a D88 image holds and what d88cut does with each of its disks; checks the
// image's structure; as text or as JSON.
#include "Check.h"
#include "D88Image.h"
#include "Gather.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Messages.h"
#include "Output.h"
#include "TextReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    "  --help    show this text\n"
    "  --version show the version\n";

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
    Output err(stderr);
    err.Put("d88info: cannot open ");
    WriteEscaped(path, err);
    err.Printf(": %s\n", reason);
    return 1;
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// Standard output is d88info's product, its usage text and version included: a write that fails
// is said, and the status is 1. Otherwise `status`.
int Finish(Output& out, int status) {
    if (!out.Finish()) {
        std::fprintf(stderr, "d88info: cannot write standard output: %s\n", Reason(out.Error()));
        return 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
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
        const bool help = std::strcmp(arg, "--help") == 0;
        if (help || std::strcmp(arg, "--version") == 0) {
            Output out(stdout);
            if (help) {
                out.Put(kUsage);
                out.Put(kHelp);
            } else {
                out.Put("d88info (d88cut) " D88CUT_VERSION "\n");
            }
            return Finish(out, 0);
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
            return Usage();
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
    const ImageReport report =
        GatherReport(g_reader, path, options.tracks, std::move(notD88), file);
    if (file != nullptr) {
        std::fclose(file);
    }
    Output out(stdout);
    if (options.json) {
        WriteJsonReport(report, out);
    } else {
        WriteTextReport(report, out);
    }
    return Finish(out, options.check && report.check.anomalies > 0 ? kStatusAnomaly : 0);
}
