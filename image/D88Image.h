// D88Image: reads one D88 file. It indexes the disks in the file, selects one, and finds sectors
// by their ID within a track. Nothing is allocated: the object's size is fixed whatever the
// image (the block reads' 64 KiB and a few tables). The file is read in blocks, a few of them
// kept (BlockReader), read afresh at every SelectDisk, lookup and run; a lookup walks at most
// d88::kMaxTrackHeaders headers from its track's start, so a run's work is bounded whatever the
// file holds. Nothing found by one call is trusted by the next: every call starts from its
// track's entry.
//
// Typical use: Open(path); GetDiskCount(); for each disk SelectDisk(i), SetGeometry(first, last)
// and the reads; Open(nullptr) or destruction closes the file.
//
// Failures are results, never exceptions or output: false from Open and SelectDisk, a byte
// count of 0 from the reads.
#pragma once

#include "BlockReader.h"
#include "D88Format.h"

#include <cstdint>
#include <cstdio>

// A sector a run found: where the run's stepping reached it, and its header.
struct RunSector {
    std::int32_t track;
    std::int32_t r;
    d88::SectorHeader header;
};

class D88Image {
public:
    static constexpr std::int32_t kMaxDisks = 64;

    D88Image();
    ~D88Image();
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // With a path: opens the file for reading (closing one opened earlier) and indexes up to 64
    // disks; true even when the file holds no complete disk header. False, with errno saying
    // why, when the file cannot be opened or is no file that can be positioned: EISDIR for a
    // directory, ESPIPE for a pipe, FIFO or terminal. With nullptr: closes.
    // On Windows `path` is UTF-8 (any name the system holds; see common/Utf16.h).
    bool Open(const char* path);
    // Opens `size` bytes in memory as an image, indexed as a file is; borrows the bytes: the
    // caller keeps them alive until the image is closed or opened again.
    bool OpenMemory(const std::uint8_t* bytes, std::int64_t size);
    // The open image's length, where its reads end (GetImageFileLength for a file); -1 when a
    // read fails; 0 when none is open.
    std::int64_t GetLength() const;
    // Up to `size` bytes at `position` of the open image, past the reader's blocks: for a
    // caller that reads what the reader passes over (d88info's check, the format's tests of
    // the first header), from the one source the reader reads. The count read, short only at
    // the end, or -1 on a read error or when none is open.
    std::int64_t ReadAt(std::int64_t position, void* buffer, std::size_t size) const;
    std::int32_t GetDiskCount() const { return m_diskCount; }
    // The open file's stream, nullptr when none is open: for telling whether another name leads
    // to this very file, and for a caller that reads what the reader passes over (d88info's
    // check), so that both read one file whatever its path names by then. The reader's reads are
    // positioned: the stream's own position is the caller's.
    std::FILE* GetFile() const { return m_file; }

    // Loads disk `index`'s header. On failure no disk is selected.
    bool SelectDisk(std::int32_t index);
    std::int32_t GetCurrentDisk() const { return m_currentDisk; }
    // The selected disk's name, NUL-ended, at most 16 characters; valid until the next
    // SelectDisk. Closing keeps the name of the last selection.
    const char* GetDiskName() const { return m_name; }
    // Header byte 0x1B of the selected disk, 0 to 255; -1 when none is selected.
    std::int32_t GetMediaType() const { return m_mediaType; }
    // File offset of the selected disk's header (-1 when none is selected) and the disk size
    // its header states (0 when none is selected).
    std::int32_t GetDiskOffset() const { return m_diskOffset; }
    std::int32_t GetDiskSize() const { return m_diskSize; }
    // Sector numbers of the first and last sector of every track, used by ReadSectors to step
    // from one track to the next. Kept across SelectDisk.
    void SetGeometry(std::int32_t firstSector, std::int32_t lastSector);

    // Finds sector (c, h, r, n) in `track` and copies min(stored data size, capacity) bytes of
    // its data; returns that count, or 0 when the sector is absent or cannot be read.
    std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* buffer, std::int32_t capacity);
    // Reads `length` bytes from consecutive sectors of size code n (0 to 23), starting at
    // (track, c, h, r) and stepping across heads and tracks by the geometry. Returns the bytes
    // delivered in whole chunks before a sector that could not be read in full.
    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* buffer, std::int32_t length) {
        std::int32_t found = 0;
        return ReadSectors(track, c, h, r, n, buffer, length, nullptr, 0, found);
    }
    // The same, and the sectors the run found, in order, into `sectors` (as many as fit in
    // `capacity`; (length + 127) / 128 is room for any run), their number in `found`: every
    // sector delivered, then the one the run broke off at when it was found but its data fell
    // short.
    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* buffer, std::int32_t length,
                             RunSector* sectors, std::int32_t capacity, std::int32_t& found);
    // The address of the sector after (track, c, h, r) in a run, by the geometry: the next R, or
    // after the last sector the first one of the next track (head 0 to head 1 of the cylinder,
    // head 1 to head 0 of the next cylinder). Every caller that follows a run steps here.
    void StepSector(std::int32_t& track, std::int32_t& c, std::int32_t& h, std::int32_t& r) const;
    // Finds sector (c, h, r, n) in `track` as ReadSector does and copies its whole 16-byte
    // header (density, deleted mark, status, data size) into `header`; false when ReadSector
    // would find no such sector. The sector's data is not read.
    bool ReadSectorHeader(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                          std::int32_t n, d88::SectorHeader& header);
    // Lists the IDs (C, H, R, N) of `track`'s sectors in stored order, 4 bytes each, as many as
    // fit in `capacity`; returns the bytes written.
    std::int32_t ReadTrackIds(std::int32_t track, std::uint8_t* buffer, std::int32_t capacity) {
        return ReadTrackIds(track, buffer, capacity, nullptr);
    }
    // The same, and the file position of each listed sector's header in `positions` (one for
    // each ID: room for capacity / 4), unless it is null. Two listings that reach one position
    // read the same headers from there on.
    std::int32_t ReadTrackIds(std::int32_t track, std::uint8_t* buffer, std::int32_t capacity,
                              std::int64_t* positions);

private:
    void Close();
    bool IsOpen() const { return m_file != nullptr || m_bytes != nullptr; }
    void IndexDisks();
    void RestartBlocks();
    bool GetTrackStart(std::int32_t track, std::int64_t& start) const;
    // ID values run from 0 to 255.
    static constexpr std::int32_t kIdValues = 256;
    void WalkTrack(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t n,
                   std::int64_t (&first)[kIdValues]);
    bool ReadFoundHeader(const std::int64_t (&first)[kIdValues], const d88::SectorId& wanted,
                         d88::SectorHeader& header, std::int64_t& dataPosition);
    bool FindSector(std::int32_t track, const d88::SectorId& wanted, d88::SectorHeader& header,
                    std::int64_t& dataPosition);
    std::int32_t ReadData(const d88::SectorHeader& header, std::int64_t dataPosition,
                          std::uint8_t* buffer, std::int32_t capacity);

    std::FILE* m_file;
    const std::uint8_t* m_bytes = nullptr;
    std::int64_t m_size = 0;
    std::int32_t m_currentDisk;
    std::int32_t m_diskCount;
    std::int32_t m_firstSector;
    std::int32_t m_lastSector;
    std::int32_t m_diskOffsets[kMaxDisks];
    std::int32_t m_diskSize;
    std::int32_t m_diskOffset;
    std::int32_t m_trackOffsets[d88::kTrackCount];
    std::int32_t m_mediaType;
    char m_name[d88::kNameSize + 1];
    BlockReader m_blocks;
};
