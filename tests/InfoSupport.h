// Running the built d88info, for its end-to-end tests.
#pragma once

#include "ToolRunner.h"

#include <chrono>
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

// A disk whose data is a chain of `headers` empty sector headers (ID 0 0 0 0, data size 0)
// carrying `count`, and whose 164 tracks start one header apart in it: sector counts of 0 or
// 0xFFFF never end such a track.
inline d88w::Disk ChainDisk(int headers, std::uint16_t count) {
    d88w::Disk chain;
    chain.trailer.assign(16 * static_cast<std::size_t>(headers), 0);
    for (std::size_t i = 0; i < chain.trailer.size(); i += 16) {
        chain.trailer[i + 4] = static_cast<std::uint8_t>(count);
        chain.trailer[i + 5] = static_cast<std::uint8_t>(count >> 8);
    }
    for (int t = 0; t < d88w::kTrackCount; ++t) {
        chain.trackOffsets[t] = static_cast<std::uint32_t>(d88w::kHeaderSize + 16 * t);
    }
    return chain;
}

// Runs d88info and says how long it took, in seconds.
inline RunResult RunInfoTimed(const std::vector<std::string>& args, const std::string& cwd,
                              double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    RunResult result = RunInfo(args, cwd);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace testsupport
