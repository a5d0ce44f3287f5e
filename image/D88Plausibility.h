// Whether a file's first disk header looks like one a D88 writer made. A raw sector dump, a text
// file, an archive or random bytes, read as a D88 image, give a disk of absurd size whose track
// table points anywhere; a real image, even a damaged one, fails one test at most. So a file is
// "not a D88 image" only when its first header fails several of the tests below, each about a
// different field.
#pragma once

#include "D88Format.h"
#include "D88Image.h"

#include <cstddef>
#include <cstdint>

namespace d88 {

// The tests a first disk header is put to, strongest first.
enum class HeaderTest : std::uint8_t {
    DiskSize,     // at least the header's size, and not far past the end of the file
    FirstTrack,   // the lowest track offset is where a first track starts (0x2B0, or 0x2A0)
    TrackOrder,   // the track offsets from 0x2A0 and 0x2B0 on rise with the track index
    Tracks,       // some track entry is not 0, unless the disk is its header alone
    MediaType,    // a media type the format names
    WriteProtect, // write-protect byte 0x00 or 0x10
};
constexpr int kHeaderTestCount = 6;
// A header that fails this many tests is not a D88 header.
constexpr int kImplausibleFailures = 2;

// Where the first track of a table of 160 entries starts (0x20 + 160 entries of 4 bytes); those
// old writers' images hold track data where entries 160 to 163 would be.
constexpr std::int32_t kShortTableStart = 0x2A0;
constexpr int kShortTableEntries = 160;

// How many entries the track table has: 160 when the first present track in index order starts
// at 0x2A0, right after them, else 164. A stray track at 0x2A0 further on is damage, not a
// short table.
int TrackTableEntries(const DiskHeader& header);

struct HeaderPlausibility {
    std::uint32_t failed;  // one bit (1 << HeaderTest) for each test failed
    std::int32_t failures; // how many
    std::int32_t diskSize; // what the failed tests saw, for their reasons
    std::int64_t fileLength;
    std::int32_t firstTrack; // the lowest track offset other than 0, or 0 for none
    std::int32_t backTrack;  // with TrackOrder failed: the first track whose offset goes back
    std::int32_t mediaType;
    std::int32_t writeProtect;

    bool Failed(HeaderTest test) const {
        return (failed & (1u << static_cast<unsigned>(test))) != 0;
    }
    bool IsD88() const { return failures < kImplausibleFailures; }
};

// Puts the first disk header of a file of `fileLength` bytes (`header`: its 688 bytes) to the
// tests.
HeaderPlausibility JudgeFirstDiskHeader(const std::uint8_t* header, std::int64_t fileLength);

// Why `test` failed, in a few words and no comma ("disk size 1752392040 in a file of 1024 bytes"),
// into `text` (NUL-ended, cut to `size`); the empty string for a test that passed.
void DescribeFailure(const HeaderPlausibility& judged, HeaderTest test, char* text,
                     std::size_t size);

// Reads the first disk header of the open `image` and puts it to the tests. False, with `judged`
// untouched, when the file is too short to hold a header (or it no longer reads), which is not
// judged: such a file holds no disk, and its report says so.
bool JudgeImage(D88Image& image, HeaderPlausibility& judged);

// The short name of a test, a stable identifier such as "disk-size".
const char* HeaderTestKey(HeaderTest test);

} // namespace d88
