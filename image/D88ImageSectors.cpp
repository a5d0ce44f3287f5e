// Sector access on the selected disk: one sector by ID, runs of sectors across tracks, and the
// list of a track's sector IDs. Every call starts from its track's position in the file, so no
// call depends on where an earlier one left off.
#include "D88Image.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

bool D88Image::GetTrackStart(std::int32_t track, std::int64_t& start) const {
    if (!m_source.IsOpen() || track < 0 || track >= d88::kTrackCount) {
        return false;
    }
    if (!d88::IsTrackInDisk(m_trackOffsets[track], m_diskSize)) {
        return false;
    }
    start = std::int64_t{m_diskOffset} + m_trackOffsets[track];
    return true;
}

RunStop D88Image::Failed(RunStop stop) {
    if (stop == RunStop::ReadError && m_readError == 0) {
        m_readError = m_blocks.GetReadError() != 0 ? m_blocks.GetReadError() : EIO;
    }
    return stop;
}

// The one walk behind every lookup. A lookup's walk does not depend on the R it looks for until
// it meets it, so one walk to the track's end gives, for every R, the header a lookup of that R
// stops at: the first of (c, h, R, n) it meets.
void D88Image::WalkTrack(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t n,
                         TrackWalk& walk) {
    std::fill(std::begin(walk.first), std::end(walk.first), std::int64_t{-1});
    walk.end = RunStop::NoTrack;
    std::int64_t at = 0;
    if (m_currentDisk < 0) {
        walk.end = RunStop::NoDisk;
        return;
    }
    if (!GetTrackStart(track, at)) {
        return;
    }
    // The sector count is taken from each header as it is read. Images whose headers disagree
    // on the count can carry the walk past the track's end; it then stops at a header whose
    // count equals its position plus one, a count of 0, the end of the file, or the limit.
    for (std::int32_t position = 0; position < d88::kMaxTrackHeaders; ++position) {
        d88::SectorHeader header;
        if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
            walk.end = m_blocks.GetReadError() != 0 ? Failed(RunStop::ReadError)
                       : position == 0              ? RunStop::NoTrack
                                                    : RunStop::HeaderCut;
            return;
        }
        walk.end = RunStop::NotFound;
        if (header.GetSectorCount() == 0) {
            return;
        }
        // The one match of a sector's ID: the header read again with its data is held to the
        // R this walk found it by.
        const std::int32_t r = header.GetId().r;
        if (walk.first[r] < 0 && header.HasId(d88::SectorId{c, h, r, n})) {
            walk.first[r] = at;
        }
        if (!d88::NextHeader(header, position, at)) {
            return;
        }
    }
    walk.end = RunStop::HeaderLimit;
}

// The sector the walk found for `wanted`: its header and the first min(stored data size,
// capacity) bytes of its data (`copied`), read afresh in one read, so that a file rewritten since
// the walk gives an absent sector (Changed), never another one's bytes or half of two.
RunStop D88Image::ReadFound(const TrackWalk& walk, const d88::SectorId& wanted,
                            std::uint8_t* buffer, std::int32_t capacity, d88::SectorHeader& header,
                            std::int32_t& copied) {
    copied = 0;
    if (wanted.r < 0 || wanted.r >= kIdValues || walk.first[wanted.r] < 0) {
        return walk.end;
    }
    const std::int64_t at = walk.first[wanted.r];
    // The data size is the walk's, to know how much to read; the record read then says its own.
    if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
        return Failed(m_blocks.GetReadError() != 0 ? RunStop::ReadError : RunStop::HeaderCut);
    }
    const std::int32_t wantedBytes = std::max(0, std::min(header.GetDataSize(), capacity));
    errno = 0;
    if (m_blocks.HoldsInOneBlock(at, d88::kSectorHeaderSize + wantedBytes)) {
        // The walk read the whole record, header and data, in one read already.
        m_blocks.Read(at + d88::kSectorHeaderSize, buffer, wantedBytes);
    } else if (!m_source.ReadRecord(at, header.bytes, d88::kSectorHeaderSize, buffer,
                                    static_cast<std::size_t>(wantedBytes))) {
        if (errno != 0) {
            m_readError = m_readError != 0 ? m_readError : errno;
            return RunStop::ReadError;
        }
        // Cut off by the file's end, or the header changed while it was read again.
        d88::SectorHeader now;
        const bool same =
            m_source.ReadUpTo(at, now.bytes, d88::kSectorHeaderSize) == d88::kSectorHeaderSize &&
            std::equal(std::begin(now.bytes), std::end(now.bytes), header.bytes);
        return same ? RunStop::DataCut : RunStop::Changed;
    }
    if (!header.HasId(wanted) || std::min(header.GetDataSize(), capacity) != wantedBytes) {
        return RunStop::Changed;
    }
    copied = wantedBytes;
    return RunStop::Delivered;
}

std::int32_t D88Image::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                  std::int32_t capacity) {
    // Every lookup and every run reads the file afresh: a block kept from an earlier call holds
    // what the file held then.
    m_blocks.Forget();
    TrackWalk walk;
    WalkTrack(track, c, h, n, walk);
    d88::SectorHeader header;
    std::int32_t copied = 0;
    ReadFound(walk, d88::SectorId{c, h, r, n}, buffer, capacity, header, copied);
    return copied;
}

bool D88Image::ReadSectorHeader(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                                std::int32_t n, d88::SectorHeader& header) {
    m_blocks.Forget();
    TrackWalk walk;
    WalkTrack(track, c, h, n, walk);
    std::int32_t copied = 0;
    const RunStop stop = ReadFound(walk, d88::SectorId{c, h, r, n}, nullptr, 0, header, copied);
    return stop == RunStop::Delivered;
}

RunResult D88Image::ReadRun(std::int32_t track, const d88::SectorId& start, std::uint8_t* buffer,
                            std::int32_t length, RunSector* sectors, std::int32_t capacity,
                            std::int32_t& found) {
    found = 0;
    if (start.n < 0 || start.n > d88::kMaxSizeCode) {
        return RunResult{0, RunStop::NotFound};
    }
    std::int32_t c = start.c;
    std::int32_t h = start.h;
    std::int32_t r = start.r;
    const std::int32_t n = start.n;
    const std::int32_t sectorSize = d88::NominalSectorSize(n);
    m_blocks.Forget(); // afresh, as ReadSector
    // The run's sectors in one track are found by one walk of it.
    TrackWalk walk;
    std::int32_t walked = -1;
    std::int32_t total = 0;
    while (total < length) {
        const std::int32_t chunk = std::min(sectorSize, length - total);
        if (track != walked) {
            WalkTrack(track, c, h, n, walk);
            walked = track;
        }
        d88::SectorHeader header;
        std::int32_t copied = 0;
        const RunStop stop =
            ReadFound(walk, d88::SectorId{c, h, r, n}, buffer + total, chunk, header, copied);
        if (stop == RunStop::Delivered || stop == RunStop::DataCut) {
            if (found < capacity) {
                sectors[found++] = RunSector{track, r, header};
            }
        }
        if (stop != RunStop::Delivered) {
            return RunResult{total, stop};
        }
        if (copied < chunk) {
            return RunResult{total, RunStop::DataShort};
        }
        total += chunk;
        StepSector(track, c, h, r);
    }
    return RunResult{total, RunStop::Delivered};
}

void D88Image::StepSector(std::int32_t& track, std::int32_t& c, std::int32_t& h,
                          std::int32_t& r) const {
    // Double-sided stepping: after the last sector of head 0 comes head 1 of the same cylinder,
    // after head 1 the next cylinder's head 0. After a successful read every ID value is 0 to
    // 255 and the track is below 164, so none of these steps can overflow.
    if (r == m_lastSector) {
        ++track;
        if (h == 0) {
            h = 1;
        } else {
            h = 0;
            ++c;
        }
        r = m_firstSector;
    } else {
        ++r;
    }
}

std::int32_t D88Image::ReadTrackIds(std::int32_t track, std::uint8_t* buffer, std::int32_t capacity,
                                    std::int64_t* positions) {
    std::int64_t at = 0;
    if (!GetTrackStart(track, at)) {
        return 0;
    }
    // Unlike ReadSector, a header with a count of 0 is listed and does not end the listing. The
    // listing walks no further than its capacity, so its work is the size of its answer.
    std::int32_t written = 0;
    for (std::int32_t position = 0; capacity - written >= d88::kIdSize; ++position) {
        d88::SectorHeader header;
        if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
            break;
        }
        std::copy(header.bytes, header.bytes + d88::kIdSize, buffer + written);
        if (positions != nullptr) {
            positions[written / d88::kIdSize] = at;
        }
        written += d88::kIdSize;
        if (!d88::NextHeader(header, position, at)) {
            break;
        }
    }
    return written;
}
