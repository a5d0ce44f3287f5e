#pragma once

#include "Model.h"
#include "Output.h"

#include <string>

// The report as text, one fact per line, every line about a disk beginning "disk N:".
void WriteTextReport(const ImageReport& report, Output& out);

// Writes `bytes` as Shift_JIS text for the console, as d88cut's own messages are written:
// printable ASCII, half-width katakana and valid double-byte characters as they are, quote and
// backslash after a backslash, and control bytes and bytes that are not valid Shift_JIS as \xNN,
// so that no byte of an image or a path can drive the terminal.
void WriteEscaped(const std::string& bytes, Output& out);

// What a flagged sector's header says, in words: "data CRC error", "deleted mark", ...
std::string FlagText(const SectorFlag& flag);
// "anomaly: disk 0: track 5: sector 3 (R 4): " for a finding.
std::string FindingPlace(const Finding& finding);
