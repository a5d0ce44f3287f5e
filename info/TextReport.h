#pragma once

#include "Model.h"
#include "Output.h"

#include <string>

// The report as text, one fact per line, every line about a disk beginning "disk N:".
void WriteTextReport(const ImageReport& report, Output& out);

// Writes a disk's name, escaped as Shift_JIS text (Escape.h), as d88cut's own messages are
// written: Shift_JIS bytes, or UTF-8 at a terminal that shows UTF-8.
void WriteEscaped(const std::string& bytes, Output& out);
// "anomaly: disk 0: track 5: sector 3 (R 4): " for a finding.
std::string FindingPlace(const Finding& finding);
