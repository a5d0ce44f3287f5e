#pragma once

#include "Model.h"
#include "Output.h"

// The report as one JSON document; its schema is in the README and the man page.
void WriteJsonReport(const ImageReport& report, Output& out);
