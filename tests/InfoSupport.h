// Running the built d88info, for its end-to-end tests.
#pragma once

#include "ToolRunner.h"

#include <string>
#include <vector>

namespace testsupport {

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline RunResult RunInfo(const std::vector<std::string>& args, const std::string& cwd) {
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    return RunTool(args, cwd, options);
}

// Entry `track` of the track table `bytes` (a disk image as the writer made it) holds.
inline std::uint32_t TrackOffsetIn(const Bytes& bytes, int track) {
    const std::size_t at = 0x20 + 4 * static_cast<std::size_t>(track);
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

} // namespace testsupport
