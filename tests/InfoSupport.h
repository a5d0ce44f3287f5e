// Running the built d88info, for its end-to-end tests.
#pragma once

#include "ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char ch : word) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

// A size as the summary gives it, its thousands grouped by commas: "1,261,568".
inline std::string Grouped(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// Whether a JSON document (or JSON Lines, one a line) is valid against the schema the project
// ships (info/d88info.schema.json): as shipped, which lets a reader pass over members it does not
// know, or, by default, closed, so that every member d88info writes must be declared with its
// type (tests/validate_json.py). Python runs on the host, never under the tool's emulator.
inline bool IsValidJson(const Bytes& document, bool asShipped, std::string& errors) {
    ScratchDir dir;
    const std::string doc = dir.Write("document.json", document);
    const std::string errorFile = (dir.Path() / "errors.txt").string();
    const std::string command =
        ShellQuoted(D88CUT_PYTHON) + " " + ShellQuoted(D88CUT_VALIDATE_JSON) +
        (asShipped ? " --as-shipped " : " ") + ShellQuoted(D88CUT_JSON_SCHEMA) + " " +
        ShellQuoted(doc) + " 2>" + ShellQuoted(errorFile);
    const bool valid = std::system(command.c_str()) == 0;
    errors = Text(ReadFileBytes(errorFile));
    return valid;
}

// Holds what d88info wrote to the schema, closed, so that the two cannot drift apart.
inline void ExpectValidJson(const Bytes& document) {
    std::string errors;
    EXPECT_TRUE(IsValidJson(document, false, errors))
        << "not valid against the schema:\n"
        << errors << "in " << Text(document).substr(0, 2000);
}

// d88info run as a user runs it; a JSON document it writes is validated against the schema.
inline RunResult RunInfo(const std::vector<std::string>& args, const std::string& cwd,
                         double* seconds = nullptr) {
    RunOptions options;
    options.exe = D88INFO_EXE_PATH;
    const auto start = std::chrono::steady_clock::now();
    RunResult result = RunTool(args, cwd, options);
    if (seconds != nullptr) {
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
    // Every status but 1 (the run's own trouble) comes with the whole report.
    if (json && result.status != 1 && result.status >= 0) {
        ExpectValidJson(result.out);
    }
    return result;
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

// A disk of 4 tracks of 4 sectors whose track table makes listings meet: track 0 holds what
// track 1 would, track 1 the records before it whose last count runs on into them, track 4
// starts where track 3 starts and track 5 at track 2's third sector.
inline d88w::Disk MeetingTracksDisk() {
    d88w::Disk disk = d88w::FormattedDisk(2, 4);
    disk.tracks[0]->sectors[3].count = 5;
    const auto at = [](int track, int sector) {
        return static_cast<std::uint32_t>(d88w::kHeaderSize + (4 * track + sector) * (16 + 256));
    };
    disk.trackOffsets[0] = at(1, 0);
    disk.trackOffsets[1] = at(0, 0);
    disk.trackOffsets[4] = at(3, 0);
    disk.trackOffsets[5] = at(2, 2);
    return disk;
}

// What --tracks lists for MeetingTracksDisk as disk 0.
constexpr char kMeetingTracksLines[] =
    "disk 0: tracks:\n"
    "disk 0: track 0: 4 sectors: 1(H 1) 2(H 1) 3(H 1) 4(H 1)\n"
    "disk 0: track 1: more than 4 sectors: 1(H 0) 2(H 0) 3(H 0) 4(H 0) (listing stopped after "
    "4: the next sector is disk 0 track 0's sector 0, listed there)\n"
    "disk 0: track 2: 4 sectors: 1 2 3 4\n"
    "disk 0: track 3: 4 sectors: 1 2 3 4\n"
    "disk 0: track 4: as disk 0 track 3, which starts at the same place in the file\n"
    "disk 0: track 5: starts at disk 0 track 2's sector 2, listed there\n";

// A header and one empty sector header (data size 0, count 0), all 164 tracks starting at it: in
// an image of several, each track's walk runs on through the next disks' headers, read as
// records of data size 0.
inline d88w::Disk OnePlaceDisk() {
    d88w::Disk disk;
    disk.trailer.assign(16, 0);
    for (int t = 0; t < d88w::kTrackCount; ++t) {
        disk.trackOffsets[t] = static_cast<std::uint32_t>(d88w::kHeaderSize);
    }
    return disk;
}

// Runs d88info and says how long it took, in seconds (the validation of its JSON not counted).
inline RunResult RunInfoTimed(const std::vector<std::string>& args, const std::string& cwd,
                              double& seconds) {
    return RunInfo(args, cwd, &seconds);
}

} // namespace testsupport
