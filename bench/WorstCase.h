#pragma once

#include <cstdint>
#include <string>

// Writes the image that forces the longest lookups on d88cut's run, `mib` MiB in size, to
// `path`; returns the number of sector headers one lookup walks past, or 0 on failure.
std::uint64_t WriteWorstCaseImage(const std::string& path, std::uint32_t mib);
