// D88Image: reads one D88 image, from a file or from bytes in memory (ImageSource). It indexes the
// disks in the file, selects one, and finds sectors by their ID within a track. Nothing is
// allocated: the object's size is fixed whatever the image (the block reads' 64 KiB and a few
// tables). The file is read in blocks, a few of them kept (BlockReader), read afresh at every
// SelectDisk, lookup and run; a lookup walks at most d88::kMaxTrackHeaders headers from its track's
// start, so a run's work is bounded whatever the file holds. Nothing found by one call is trusted
// by the next: every call starts from its track's entry.
//
// Typical use: Open(path); GetDiskCount(); for each disk SelectDisk(i), SetGeometry(first, last)
// and the reads; Open(nullptr) or destruction closes the file.
//
// Failures are results, never exceptions or output: false from Open and SelectDisk, a byte
// count of 0 from the reads, a run's RunStop; a read that failed (not the file's end) also leaves
// its errno in GetReadError, so that it is said rather than taken for missing data.
#pragma once

#include "BlockReader.h"
#include "D88Format.h"
#include "ImageSource.h"

#include <cstdint>

// A sector a run found: where the run's stepping reached it, and its header.
struct RunSector {
    std::int32_t track;
    std::int32_t r;
    d88::SectorHeader header;
};

// Why a run ended.
enum class RunStop : std::uint8_t {
    Delivered,   // every byte asked for: the buffer is full
    NoDisk,      // no disk is selected (its header could not be read)
    NoTrack,     // the track is absent, or its first header is not in the file
    NotFound,    // the track's walk ended by its counts without the sector
    HeaderLimit, // the walk went d88::kMaxTrackHeaders headers without it
    HeaderCut,   // the walk ended at a header cut off by the end of the file, without it
    DataCut,     // the sector was found; its data is cut off by the end of the file
    DataShort,   // the sector was found; it stores fewer bytes than the run takes from it
    Changed,     // the sector's header, read again with its data, no longer holds its ID
    ReadError,   // a read failed (GetReadError says why)
};

struct RunResult {
    std::int32_t delivered; // bytes, in whole chunks
    RunStop stop;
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
    // directory, ESPIPE for a pipe, FIFO or terminal; and when it opens but cannot be read
    // (IsReadFailure). With nullptr: closes.
    // On Windows `path` is UTF-8 (any name the system holds; see common/Utf16.h).
    bool Open(const char* path);
    // Reads `size` bytes at `bytes` as an image file: borrowed, the caller keeps them alive until
    // the image is closed or opened again. Always true.
    bool OpenMemory(const std::uint8_t* bytes, std::int64_t size);
    // Whether the last Open failed because the file opened but its reads failed.
    bool IsReadFailure() const { return m_openFailedReading; }
    std::int32_t GetDiskCount() const { return m_diskCount; }
    // The image's length in bytes, found when it was opened (a file that reads on past every
    // offset the format names, such as /dev/zero, counts kEndlessFileLength); 0 when closed.
    std::int64_t GetImageLength() const { return m_source.GetLength(); }
    // Copies `count` bytes at `position` of the image, through the reader's blocks; false unless
    // all of them are there. For what the walks pass over (d88info's check, the plausibility
    // test): one source, so every part reads one file whatever its path names by then.
    bool ReadBytes(std::int64_t position, void* destination, std::int32_t count) {
        return m_blocks.Read(position, destination, count);
    }
    // The errno of a read that failed since the image was opened, 0 when none did.
    int GetReadError() const { return m_readError != 0 ? m_readError : m_blocks.GetReadError(); }
    // Which file the image is read from; false for bytes in memory.
    bool Identify(FileIdentity& identity) const { return m_source.Identify(identity); }

    // Loads disk `index`'s header. On failure no disk is selected.
    bool SelectDisk(std::int32_t index);
    std::int32_t GetCurrentDisk() const { return m_currentDisk; }
    // The selected disk's name, NUL-ended, at most 16 characters; valid until the next
    // SelectDisk. Closing keeps the name of the last selection.
    const char* GetDiskName() const { return m_name; }
    // Header byte 0x1B of the selected disk, 0 to 255; -1 when none is selected.
    std::int32_t GetMediaType() const { return m_mediaType; }
    // Header byte 0x1A of the selected disk (0x00 off, 0x10 on); -1 when none is selected.
    std::int32_t GetWriteProtect() const { return m_writeProtect; }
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
    // short. The result says why the run ended.
    RunResult ReadRun(std::int32_t track, const d88::SectorId& start, std::uint8_t* buffer,
                      std::int32_t length, RunSector* sectors, std::int32_t capacity,
                      std::int32_t& found);
    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* buffer, std::int32_t length,
                             RunSector* sectors, std::int32_t capacity, std::int32_t& found) {
        return ReadRun(track, d88::SectorId{c, h, r, n}, buffer, length, sectors, capacity, found)
            .delivered;
    }
    // The address of the sector after (track, c, h, r) in a run, by the geometry: the next R, or
    // after the last sector the first one of the next track (head 0 to head 1 of the cylinder,
    // head 1 to head 0 of the next cylinder). Every caller that follows a run steps here.
    void StepSector(std::int32_t& track, std::int32_t& c, std::int32_t& h, std::int32_t& r) const;
    // Finds sector (c, h, r, n) in `track` as ReadSector does and copies its whole 16-byte
    // header (density, deleted mark, status, data size) into `header`; false when ReadSector
    // would find no such sector. The sector's data is not read.
    bool ReadSectorHeader(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                          std::int32_t n, d88::SectorHeader& header);
    // Whether the selected disk's track table has `track`, as every lookup takes it: an entry
    // that is not 0 and not past the disk's size. Its sectors may still be cut off.
    bool HasTrack(std::int32_t track) const {
        std::int64_t start = 0;
        return GetTrackStart(track, start);
    }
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
    void IndexDisks();
    bool GetTrackStart(std::int32_t track, std::int64_t& start) const;
    // ID values run from 0 to 255.
    static constexpr std::int32_t kIdValues = 256;
    // One walk of a track: for every R, where the first header of (c, h, R, n) is (-1 where
    // none), and why the walk ended.
    struct TrackWalk {
        std::int64_t first[kIdValues];
        RunStop end; // NoTrack, NotFound, HeaderLimit, HeaderCut or ReadError
    };
    void WalkTrack(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t n,
                   TrackWalk& walk);
    RunStop ReadFound(const TrackWalk& walk, const d88::SectorId& wanted, std::uint8_t* buffer,
                      std::int32_t capacity, d88::SectorHeader& header, std::int32_t& copied);
    RunStop Failed(RunStop stop);

    ImageSource m_source;
    int m_readError;
    bool m_openFailedReading = false;
    std::int32_t m_currentDisk;
    std::int32_t m_diskCount;
    std::int32_t m_firstSector;
    std::int32_t m_lastSector;
    std::int32_t m_diskOffsets[kMaxDisks];
    std::int32_t m_diskSize;
    std::int32_t m_diskOffset;
    std::int32_t m_trackOffsets[d88::kTrackCount];
    std::int32_t m_mediaType;
    std::int32_t m_writeProtect;
    char m_name[d88::kNameSize + 1];
    BlockReader m_blocks;
};
