// d88info: shows what a D88 image holds and what d88cut does with each of its disks.
#include "D88Image.h"
#include "Report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] = "Usage: d88info [--tracks] IMAGE\n";
constexpr char kHelp[] =
    "Shows every disk of a D88 image: its offset, size, media type, name and tracks, and what\n"
    "d88cut does with it (Disk A, B or C of the set, no signature, or where its walk ends).\n"
    "  --tracks  also list every present track's sector IDs in stored order\n"
    "  --help    show this text\n"
    "  --version show the version\n";

D88Image g_reader;

} // namespace

int main(int argc, char** argv) {
    bool tracks = false;
    const char* path = nullptr;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsDone && std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!optionsDone && std::strcmp(arg, "--version") == 0) {
            std::fputs("d88info (d88cut) " D88CUT_VERSION "\n", stdout);
            return 0;
        }
        if (!optionsDone && std::strcmp(arg, "--tracks") == 0) {
            tracks = true;
        } else if (!optionsDone && std::strcmp(arg, "--") == 0) {
            optionsDone = true;
        } else if ((optionsDone || arg[0] != '-' || arg[1] == '\0') && path == nullptr) {
            path = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (path == nullptr) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    errno = 0;
    if (!g_reader.Open(path)) {
        std::fprintf(stderr, "d88info: cannot open %s: %s\n", path,
                     errno != 0 ? std::strerror(errno) : "unknown error");
        return 1;
    }
    PrintReport(g_reader, path, tracks, stdout);
    return 0;
}
