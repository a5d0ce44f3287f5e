#pragma once

#include "Model.h"
#include "Output.h"

// The report as one JSON document (info/d88info.schema.json), ended by a line feed: indented,
// or with `oneLine` all on one line, as JSON Lines holds one document a line.
void WriteJsonReport(const ImageReport& report, bool oneLine, Output& out);
