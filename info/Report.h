#pragma once

#include "D88Image.h"

#include <cstdio>

// Prints, one fact per line, what `image` holds and what d88cut does with each disk, using
// the same lookups as d88cut. With `tracks`, every present track's sector IDs too.
void PrintReport(D88Image& image, const char* path, bool tracks, std::FILE* out);
