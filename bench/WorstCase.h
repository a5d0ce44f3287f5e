#pragma once

#include <cstdint>

// d88cut-bench --worst-case [MIB [LAYOUT]]: times d88cut, d88info and d88info --check on each
// hostile layout (or the one named) of `mib` MiB, against reading the file once with cat, and
// fails when a run fails or finds fewer Disks A than the layout holds.
int RunWorstCase(std::uint32_t mib, const char* layout);
