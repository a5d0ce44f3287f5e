#pragma once

#include <cstdint>
#include <string>

// The lookups of d88cut's run on the worst-case image: 64 disks, each a Disk A, 44 each.
constexpr std::uint64_t kWorstCaseLookups = 64 * 44;

// Writes the image that forces the longest lookups on d88cut's run, `mib` MiB in size, to
// `path`; returns the number of sector headers the run's lookups read in all, or 0 on failure.
std::uint64_t WriteWorstCaseImage(const std::string& path, std::uint32_t mib);
