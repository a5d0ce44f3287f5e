// Sector access on the selected disk: one sector by ID, runs of sectors across tracks, and the
// list of a track's sector IDs. Every call starts from its track's position in the file, so no
// call depends on where an earlier one left off.
#include "D88Image.h"

#include <algorithm>

namespace {

// Where a disk's track starts in the file, by its track table entry; false for an absent track.
bool TrackStart(std::int32_t diskOffset, std::int32_t diskSize, std::int32_t trackOffset,
                std::int64_t& start) {
    // The comparison is signed. A damaged entry with its top bit set would point before the
    // disk, into an earlier disk of the file: a header-only disk whose entries point back into
    // a Disk A would pass for a second Disk A. It counts as absent, like 0.
    if (trackOffset <= 0 || trackOffset > diskSize) {
        return false;
    }
    start = std::int64_t{diskOffset} + trackOffset;
    return true;
}

bool CanMatch(std::int32_t value) {
    return value >= 0 && value <= 0xFF;
}

} // namespace

bool D88Image::GetTrackStart(std::int32_t track, std::int64_t& start) const {
    if (m_file == nullptr || track < 0 || track >= d88::kTrackCount) {
        return false;
    }
    return TrackStart(m_diskOffset, m_diskSize, m_trackOffsets[track], start);
}

// The starts of `track` on every indexed disk whose header reads, `start` (the selected disk's)
// first, each once.
std::int32_t D88Image::ListTrackStarts(std::int32_t track, std::int64_t start,
                                       std::int64_t (&starts)[kMaxDisks]) {
    std::int32_t count = 0;
    starts[count++] = start;
    for (std::int32_t disk = 0; disk < m_diskCount; ++disk) {
        std::uint8_t size[4];
        std::uint8_t entry[4];
        const std::int64_t at = m_diskOffsets[disk];
        std::int64_t other = 0;
        if (!m_blocks.Read(at + d88::kDiskSizeOffset, size, 4) ||
            !m_blocks.Read(at + d88::kTrackTableOffset + d88::kTrackEntrySize * track, entry, 4) ||
            !TrackStart(m_diskOffsets[disk], ToSigned32(ReadLE32(size)),
                        ToSigned32(ReadLE32(entry)), other)) {
            continue;
        }
        if (std::find(starts, starts + count, other) == starts + count) {
            starts[count++] = other;
        }
    }
    return count;
}

// The one scan behind ReadSector and ReadSectorHeader, so both stop at the same header. Its
// answer comes from the sweep memo: the first lookup of a family in a track walks from the
// track's start on every disk at once.
bool D88Image::FindSector(std::int32_t track, const SectorId& wanted, SectorHeader& header,
                          std::int64_t& dataPosition) {
    std::int64_t start = 0;
    if (!GetTrackStart(track, start)) {
        return false;
    }
#ifdef D88IMAGE_PLAIN_WALK
    // The reference build of the worst-case benchmark: every lookup walks for itself.
    return WalkToSector(start, wanted, header, dataPosition);
#endif
    // Only IDs of 0 to 255 can be in a header.
    if (!CanMatch(wanted.c) || !CanMatch(wanted.h) || !CanMatch(wanted.r) || !CanMatch(wanted.n)) {
        return false;
    }
    const SweepLane* lane = m_sweeps.FindLane(start, wanted.c, wanted.h, wanted.n);
    if (lane == nullptr) {
        std::int64_t starts[kMaxDisks];
        const std::int32_t count = ListTrackStarts(track, start, starts);
        lane = m_sweeps.Sweep(m_blocks, starts, count, wanted.c, wanted.h, wanted.n);
    }
    const std::uint32_t first = lane->first[wanted.r];
    if (first == 0) {
        return lane->farMatch && WalkToSector(start, wanted, header, dataPosition);
    }
    const std::int64_t at = start + first - 1;
    dataPosition = at + d88::kSectorHeaderSize;
    return m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize);
}

// The lookup's walk itself, header by header, for a sector the memo could not record.
bool D88Image::WalkToSector(std::int64_t start, const SectorId& wanted, SectorHeader& header,
                            std::int64_t& dataPosition) {
    // The sector count is taken from each header as it is read. Images whose headers disagree
    // on the count can carry the scan past the track's end; it then stops at a header whose
    // count equals its position plus one, a count of 0, or the end of the file.
    std::int64_t at = start;
    for (std::int64_t position = 0;; ++position) {
        if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
            return false;
        }
        const std::int32_t count = header.GetSectorCount();
        const std::int32_t dataSize = header.GetDataSize();
        if (count == 0) {
            return false;
        }
        if (header.HasId(wanted)) {
            dataPosition = at + d88::kSectorHeaderSize;
            return true;
        }
        if (position == count - 1) {
            return false;
        }
        at += d88::kSectorHeaderSize + dataSize;
    }
}

std::int32_t D88Image::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                  std::int32_t capacity) {
    SectorHeader header;
    std::int64_t dataPosition = 0;
    if (!FindSector(track, SectorId{c, h, r, n}, header, dataPosition)) {
        return 0;
    }
    // The stored data size, not the size code, says how much is there; data past the capacity
    // is left unread. Data cut off by the end of the file delivers nothing.
    const std::int32_t dataSize = header.GetDataSize();
    const std::int32_t copied = std::max(0, std::min(dataSize, capacity));
    return m_blocks.Read(dataPosition, buffer, copied) ? copied : 0;
}

std::int32_t D88Image::ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t length) {
    if (n < 0 || n > d88::kMaxSizeCode) {
        return 0;
    }
    const std::int32_t sectorSize = d88::NominalSectorSize(n);
    std::int32_t total = 0;
    while (total < length) {
        const std::int32_t chunk = std::min(sectorSize, length - total);
        if (ReadSector(track, c, h, r, n, buffer + total, chunk) < chunk) {
            return total;
        }
        total += chunk;
        StepSector(track, c, h, r);
    }
    return total;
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
    for (std::int64_t position = 0; capacity - written >= d88::kIdSize; ++position) {
        SectorHeader header;
        if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
            break;
        }
        std::copy(header.bytes, header.bytes + d88::kIdSize, buffer + written);
        if (positions != nullptr) {
            positions[written / d88::kIdSize] = at;
        }
        written += d88::kIdSize;
        at += d88::kSectorHeaderSize + header.GetDataSize();
        if (position == header.GetSectorCount() - 1) {
            break;
        }
    }
    return written;
}
