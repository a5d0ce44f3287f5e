#pragma once

#include "Model.h"
#include "Output.h"

#include <string>

// The report as one JSON document (info/d88info.schema.json), ended by a line feed: indented,
// or with `oneLine` all on one line, as JSON Lines holds one document a line.
void WriteJsonReport(const ImageReport& report, bool oneLine, Output& out);

// What the summary says of the image (TextReport.h), as one compact JSON object on one line, a
// JSON Lines stream over many images: its path, the summary's text, each disk's kind and verdict,
// each Disk A's files not cut in full, where d88cut's walk ends, the check's counts.
void WriteJsonSummary(const ImageReport& report, Output& out);
// The same object for an image that cannot be opened (`verb` "open") or read ("read").
void WriteJsonSummaryCannot(const std::string& path, const char* verb, const char* reason,
                            Output& out);
