// A small D88 image writer, for the test fixtures, the sample set and the fuzzer's seeds. It
// writes exactly what it is told, including what a damaged image holds: sector counts that
// disagree, data sizes that differ from the size code, track offsets and disk sizes that point
// anywhere. The reader is checked against it, so it shares no code with the reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d88w {

using Bytes = std::vector<std::uint8_t>;

struct Sector {
    std::uint8_t c = 0;
    std::uint8_t h = 0;
    std::uint8_t r = 1;
    std::uint8_t n = 1;
    Bytes data;
    // The count written into this header; by default the number of sectors in its track.
    std::optional<std::uint16_t> count;
    // The data size written into this header; by default data.size().
    std::optional<std::uint16_t> dataSize;
    // Header bytes 6, 7 and 8: density (0x00 double, 0x40 single), deleted mark (0x10) and the
    // status the drive reported (0xB0 data CRC error, ...). A clean sector by default.
    std::uint8_t density = 0x00;
    std::uint8_t deleted = 0x00;
    std::uint8_t status = 0x00;
};

struct Track {
    std::vector<Sector> sectors;
};

constexpr int kTrackCount = 164;
constexpr std::size_t kHeaderSize = 0x2B0;

struct Disk {
    // Up to 16 bytes are stored; a 16-byte name leaves no NUL in the field.
    std::string name;
    std::uint8_t mediaType = 0x00;
    std::uint8_t writeProtect = 0x00;
    // Entries of the track table. Some old writers stored 160, so that the first track starts
    // at 0x2A0 and its first bytes stand where entries 160 to 163 would be.
    int trackTableEntries = kTrackCount;
    std::array<std::optional<Track>, kTrackCount> tracks;
    // Raw overrides for damaged images: the disk size field and single track-table entries.
    std::optional<std::uint32_t> diskSize;
    std::array<std::optional<std::uint32_t>, kTrackCount> trackOffsets;
    // Bytes appended after the last track, counted in the disk size.
    Bytes trailer;
};

// The bytes of one disk image: header, then the present tracks in index order.
Bytes WriteDisk(const Disk& disk);
// Disk images back to back, as in a multi-disk D88 file.
Bytes WriteImage(const std::vector<Disk>& disks);
// Writes the bytes to `path`; false if the file cannot be written in full.
bool SaveFile(const std::string& path, const Bytes& bytes);

// The data of a freshly formatted sector of a set disk: a pattern that differs in every sector,
// so that a sector read from the wrong place never passes for the right one.
Bytes PatternData(int track, int r, std::size_t size);

// A double-sided disk, `cylinders` x 2 heads x `sectorsPerTrack` sectors of 256 bytes (N 1),
// numbered 1 to sectorsPerTrack and stored in that order, filled with PatternData.
Disk FormattedDisk(int cylinders, int sectorsPerTrack);

// Disk A, B or C of the set: a formatted 40-cylinder disk whose identification sector (track 79,
// R 16) begins with "D" and the letter.
Disk SetDisk(char letter);

// The same disk with only the tracks the tool reads (72 to 75 and 79): a small image that the
// tool handles exactly as the full disk.
Disk CompactSetDisk(char letter);

// The sector with record number `r` in `track` (which must be present), or nullptr.
Sector* FindSector(Disk& disk, int track, int r);
// Takes the sector with record number `r` out of `track`, if it is there.
void RemoveSector(Disk& disk, int track, int r);

// Where the set's files lie on Disk A: (track, first sector, length) of each file, in the
// order the tool writes them.
struct FileRun {
    const char* name;
    int track;
    int firstSector;
    int length;
};
extern const FileRun kSetFiles[4];

// The bytes of a file as a formatted disk holds them: `length` bytes of consecutive sectors of
// 256 bytes, 16 to a track, starting at (track, firstSector), read from `disk`'s sector records
// by their IDs. Empty if a sector is missing.
Bytes ExpectedRun(const Disk& disk, int track, int firstSector, int length);

} // namespace d88w
