#pragma once

#include <cstdint>

// d88cut-bench --worst-case [MIB [LAYOUT]]: times d88cut, d88info and d88info --check on each
// hostile layout (or the one named) of `mib` MiB, against reading the file once with cat, and
// fails unless every run's output, status and files are those of the same program built with
// the plain walk.
int RunWorstCase(std::uint32_t mib, const char* layout);
