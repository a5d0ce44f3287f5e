#pragma once

#include "D88Image.h"

#include "Output.h"

// Prints, one fact per line, what `image` holds and what d88cut does with each disk, using
// the same lookups as d88cut. With `tracks`, every present track's sector IDs too.
void PrintReport(D88Image& image, const char* path, bool tracks, Output& out);

// Writes `text` with printable ASCII as it is, quote and backslash after a backslash, and every
// other byte as \xNN, so that no byte of an image or a path can drive the terminal.
void PrintEscaped(const char* text, Output& out);
