#include "ExtraLines.h"

#include "D88Plausibility.h"
#include "Escape.h"
#include "ImageFile.h"
#include "Messages.h"
#include "Output.h"
#include "Reason.h"

#include <cerrno>
#include <cstdio>
#include <string>

void SayWhyOpenFailed(const char* path, int error) {
    Output& err = StandardError();
    // A script reading the line below in a pipe gets the path's own bytes back, whatever its
    // character set; a person at a terminal gets it readable.
    const std::string shown = err.IsConsole() ? QuotePath(path) : EscapeText(path, TextKind::Bytes);
    if (error == ESPIPE) {
        err.Printf(kCannotPositionFormat, shown.c_str(), Reason(error));
    } else if (err.IsConsole()) {
        err.Printf(kCannotOpenFormat, shown.c_str(), Reason(error));
    }
}

namespace {

// Why the image at `path` holds no disk of the set, where the image itself says more than that,
// in words for a person; nullptr when it does not. A raw sector dump or an archive given by
// mistake is the usual case: its first disk header fails the format's tests (d88info lists
// them). Read through a stream of its own, as the reader's is no business of these lines.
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

} // namespace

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
    err.Printf(kNoSetDiskFormat, QuotePath(path).c_str(), reason.c_str(), suggested.c_str());
}

void SayNotWritten(const char* name, const char* report) {
    Output& err = StandardError();
    std::string line = report;
    if (err.IsConsole()) {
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
    if (!StandardError().IsConsole()) {
        return;
    }
    char report[kReportSize];
    std::snprintf(report, sizeof report, kFirstSectorUnreadFormat, name, static_cast<long>(track),
                  static_cast<long>(c), static_cast<long>(h), static_cast<long>(r));
    SayNotWritten(name, report);
}

void SayFilesWritten(std::int32_t written, std::int32_t tried) {
    Output& err = StandardError();
    if (written < tried && err.IsConsole()) {
        err.Printf(kFilesWrittenFormat, static_cast<long>(written), static_cast<long>(tried));
    }
}
