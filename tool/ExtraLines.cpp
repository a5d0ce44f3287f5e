#include "ExtraLines.h"

#include "D88Plausibility.h"
#include "Escape.h"
#include "Messages.h"
#include "Output.h"
#include "Reason.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// -v: the lines a terminal gets go to standard error whatever it is.
bool g_verbose = false;

// Whether standard error gets the lines that say why, which a person reads.
bool ExtraLinesWanted() {
    return g_verbose || StandardError().IsConsole();
}

// A path in a line of standard error: a script reading it in a pipe gets the path's own bytes
// back, whatever its character set; a person at a terminal gets it readable.
std::string ShownPath(const char* path) {
    return StandardError().IsConsole() ? QuotePath(path) : EscapeText(path, TextKind::Bytes);
}

} // namespace

void SetVerbose(bool verbose) {
    g_verbose = verbose;
}

void SayWhyOpenFailed(const char* path, int error) {
    Output& err = StandardError();
    const std::string shown = ShownPath(path);
    if (error == ESPIPE) {
        err.Printf(kCannotPositionFormat, shown.c_str(), Reason(error));
    } else if (ExtraLinesWanted()) {
        err.Printf(kCannotOpenFormat, shown.c_str(), Reason(error));
    }
}

void SayOutputDirectoryFailed(const char* path, int error) {
    StandardError().Printf(kOutputDirectoryFailedFormat, ShownPath(path).c_str(), Reason(error));
}

namespace {

// Why the open `image` holds no disk of the set, where the image itself says more than that, in
// words for a person; nullptr when it does not. A raw sector dump or an archive given by mistake
// is the usual case: its first disk header fails the format's tests (d88info lists them). Read
// from the file the walk read, whatever its path names by now.
const char* WhyNoSetDisk(D88Image& image) {
    d88::HeaderPlausibility judged{};
    const bool notD88 = d88::JudgeImage(image, judged) && !judged.IsD88();
    return notD88 ? "not a D88 image" : nullptr;
}

} // namespace

void SayNoSetDisk(const char* path, D88Image& image) {
    Output& err = StandardError();
    if (!ExtraLinesWanted()) {
        return;
    }
    const char* why = WhyNoSetDisk(image);
    const std::string reason = why != nullptr ? std::string(" (") + why + ")" : std::string();
    // A command to paste: the shell gives d88info the path, which must not read as an option
    // (`--json`, `-t`).
    const std::string suggested = QuoteForShell(path[0] == '-' ? std::string("./") + path : path);
    if (suggested.empty()) {
        err.Printf(kNoSetDiskNoCommandFormat, QuotePath(path).c_str(), reason.c_str());
    } else {
        err.Printf(kNoSetDiskFormat, QuotePath(path).c_str(), reason.c_str(), suggested.c_str());
    }
}

void SayReadFailed(const char* path, int error) {
    StandardError().Printf(kReadFailedFormat, ShownPath(path).c_str(), Reason(error));
}

void SayArchiveUnreadable(const char* path, const char* reason) {
    // The reason names a member as the system's text, escaped already.
    StandardError().Printf(kReadFailedFormat, ShownPath(path).c_str(), reason);
}

void SayNotWritten(const char* name, const char* report) {
    Output& err = StandardError();
    std::string line = report;
    if (ExtraLinesWanted()) {
        char earlier[sizeof kEarlierFileStaysFormat + kTempNameSize];
        std::snprintf(earlier, sizeof earlier, kEarlierFileStaysFormat, name);
        line += earlier;
    } else {
        line += '\n';
    }
    // One write: a log shared with other programs gets the line whole.
    err.Put(line);
}

void SayFirstSectorUnread(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r) {
    if (!ExtraLinesWanted()) {
        return;
    }
    char report[kReportSize];
    std::snprintf(report, sizeof report, kFirstSectorUnreadFormat, name, static_cast<long>(track),
                  static_cast<long>(c), static_cast<long>(h), static_cast<long>(r));
    SayNotWritten(name, report);
}

void SayFilesWritten(std::int32_t written, std::int32_t tried) {
    Output& err = StandardError();
    if (written < tried && ExtraLinesWanted()) {
        err.Printf(kFilesWrittenFormat, static_cast<long>(written), static_cast<long>(tried));
    }
}
