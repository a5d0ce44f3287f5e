#pragma once

#include "Model.h"
#include "Output.h"

#include <string>

// The report as UTF-8 text, one fact per line: the image line first, then every line about a
// disk beginning "disk N:". With `prefixed` (a run over several images), every line after the
// image line begins with the image's path and ": ", so that each line of a long run, grepped
// alone, still says which image it is about.
void WriteTextReport(const ImageReport& report, bool prefixed, Output& out);

// What a run over many images says of each: one line, "PATH: " and what the image is.
void WriteSummaryLine(const ImageReport& report, Output& out);
// That line's text after "PATH: ", without its line end: what the image is, its disks' kinds, the
// disks of the set, each Disk A's verdict, where d88cut's walk ends, the check's counts.
std::string SummaryText(const ImageReport& report);

// A disk's name as UTF-8 text: decoded from Shift_JIS (code page 932), with what
// EscapeText(TextKind::ShiftJis) escapes (controls, bytes that are no character, quote and
// backslash) escaped first, so that the text reads the same in every stream.
std::string DiskNameText(const std::string& bytes);
