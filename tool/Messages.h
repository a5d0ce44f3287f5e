// The tool's console texts. The Japanese ones are Shift_JIS bytes, written as they stand, for a
// code page 932 console; the tool converts nothing.
#pragma once

#include <cstring>

// "ファイルをオープンできません.\n"
constexpr char kOpenFailedMessage[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B"
                                      "\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"
                                      ".\n";

// "Disk Aを認識しました.\n" and its B and C forms.
#define D88CUT_RECOGNISED(letter)                                                                  \
    "Disk " letter "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n"
constexpr char kDiskAMessage[] = D88CUT_RECOGNISED("A");
constexpr char kDiskBMessage[] = D88CUT_RECOGNISED("B");
constexpr char kDiskCMessage[] = D88CUT_RECOGNISED("C");
#undef D88CUT_RECOGNISED

constexpr char kUsageFormat[] = "Usage: %s [d88file]\n";
constexpr char kProgressFormat[] = "cutting ... %s\n";

// Reports for output files that could not be written; each names the file and the reason.
constexpr char kCreateFailedFormat[] = "d88cut: cannot create %s: %s\n";
constexpr char kWriteFailedFormat[] = "d88cut: cannot write %s: %s\n";
constexpr char kShortRunFormat[] =
    "d88cut: %s not written: only %ld of %ld bytes could be read from the image\n";

// After the open-failure message, for an image that is a pipe, a FIFO or a terminal; the path is
// shown with control bytes escaped.
constexpr char kCannotPositionFormat[] =
    "d88cut: cannot read %s as an image: it cannot be positioned (%s)\n";
// Once, at the end of a run whose standard output could not be written.
constexpr char kStdoutFailedFormat[] = "d88cut: cannot write standard output: %s\n";

// The system's text for a failure's errno.
inline const char* Reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}
