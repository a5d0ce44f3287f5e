#include "DiskWalk.h"

#include "D88Plausibility.h"
#include "Escape.h"
#include "Globals.h"
#include "Identify.h"
#include "ImageFile.h"
#include "Messages.h"
#include "Output.h"
#include "Reason.h"
#include "SetFacts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// --help and --version, each only as the one argument: every other command line is the usage
// rule's, and an image of that name is given as ./--help.
bool AnswersAtOnce(const char* arg, int& status) {
    const bool help = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
    const bool version = std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0;
    if (!help && !version) {
        return false;
    }
    Output& out = StandardOutput();
    if (help) {
        out.Printf(kUsageFormat, "d88cut");
        out.Put(kHelpText);
    } else {
        out.Put("d88cut " D88CUT_VERSION "\n");
    }
    status = out.Finish() ? 0 : 1;
    return true;
}

// Why the image at `path` holds no disk of the set, where the image itself says more than that,
// in words for a person; nullptr when it does not. A raw sector dump or an archive given by
// mistake is the usual case: its first disk header fails the format's tests (d88info lists
// them). Read through a stream of its own, as the reader's is no business of the walk's.
const char* WhyNoSetDisk(const char* path) {
    std::FILE* file = OpenImageFile(path);
    if (file == nullptr) {
        return nullptr;
    }
    d88::HeaderPlausibility judged{};
    const bool notD88 = d88::JudgeImageFile(file, judged) && !judged.IsD88();
    std::fclose(file);
    return notD88 ? "not a D88 image" : nullptr;
}

// At a terminal, a walk that recognised no disk of the set says so and where to learn more. A
// pipe or a file gets what it always got: nothing.
void SayNoSetDisk(const char* path) {
    Output& err = StandardError();
    if (!err.IsConsole()) {
        return;
    }
    const std::string shown = EscapeText(path, TextKind::System);
    const char* why = WhyNoSetDisk(path);
    const std::string reason = why != nullptr ? std::string(" (") + why + ")" : std::string();
    // The suggested command must read the path: d88info takes `--json` or `-t` for an option.
    const std::string suggested = path[0] == '-' ? "./" + shown : shown;
    err.Printf(kNoSetDiskFormat, shown.c_str(), reason.c_str(), suggested.c_str());
}

} // namespace

int RunDiskWalk(int argc, char** argv) {
    int status = 0;
    if (argc == 2 && AnswersAtOnce(argv[1], status)) {
        return status;
    }
    if (argc != 2) {
        StandardError().Printf(kUsageFormat, argc > 0 ? argv[0] : "d88cut");
        return 1;
    }
    errno = 0;
    if (!g_image.Open(argv[1])) {
        const int error = errno;
        Output& err = StandardError();
        err.PutShiftJis(kOpenFailedMessage);
        // The message above names no file. A pipe or a terminal always needs saying why, as it
        // opens fine and only cannot be read as an image; a person at a terminal is told the
        // path and the reason in every case.
        // A script reading the line below in a pipe gets the path's own bytes back, whatever
        // its character set; a person at a terminal gets it readable.
        const std::string shown =
            EscapeText(argv[1], err.IsConsole() ? TextKind::System : TextKind::Bytes);
        if (error == ESPIPE) {
            err.Printf(kCannotPositionFormat, shown.c_str(), Reason(error));
        } else if (err.IsConsole()) {
            err.Printf(kCannotOpenFormat, shown.c_str(), Reason(error));
        }
        return 1;
    }
    // The image stays open until g_image is destroyed at exit.
    bool recognised = false;
    const std::int32_t diskCount = g_image.GetDiskCount();
    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        // Every index below the count was indexed by Open. A header that can no longer be read
        // leaves no disk selected, and the identification below then finds nothing.
        SelectForWalk(g_image, disk);
        if (!IdentifyDisk(recognised)) {
            break;
        }
    }
    if (!recognised) {
        SayNoSetDisk(argv[1]);
    }
    return 0;
}
