// Sector access on the selected disk: one sector by ID, runs of sectors across tracks, and the
// list of a track's sector IDs. Every call starts from its track's position in the file, so no
// call depends on where an earlier one left off.
#include "D88Image.h"

#include <algorithm>
#include <iterator>

bool D88Image::GetTrackStart(std::int32_t track, std::int64_t& start) const {
    if (!IsOpen() || track < 0 || track >= d88::kTrackCount) {
        return false;
    }
    if (!d88::IsTrackInDisk(m_trackOffsets[track], m_diskSize)) {
        return false;
    }
    start = std::int64_t{m_diskOffset} + m_trackOffsets[track];
    return true;
}

// The one walk behind every lookup. A lookup's walk does not depend on the R it looks for until
// it meets it, so one walk to the track's end gives, for every R, the header a lookup of that R
// stops at: the first of (c, h, R, n) it meets. Its position in `first`, -1 where none.
void D88Image::WalkTrack(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t n,
                         std::int64_t (&first)[kIdValues]) {
    std::fill(std::begin(first), std::end(first), std::int64_t{-1});
    std::int64_t at = 0;
    if (!GetTrackStart(track, at)) {
        return;
    }
    // The sector count is taken from each header as it is read. Images whose headers disagree
    // on the count can carry the walk past the track's end; it then stops at a header whose
    // count equals its position plus one, a count of 0, the end of the file, or the limit.
    for (std::int32_t position = 0; position < d88::kMaxTrackHeaders; ++position) {
        d88::SectorHeader header;
        if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize)) {
            return;
        }
        if (header.GetSectorCount() == 0) {
            return;
        }
        const d88::SectorId id = header.GetId();
        if (id.c == c && id.h == h && id.n == n && first[id.r] < 0) {
            first[id.r] = at;
        }
        if (!d88::NextHeader(header, position, at)) {
            return;
        }
    }
}

// The header the walk found for `wanted`, read again: nothing a walk found is trusted without
// the ID there, so a file rewritten since gives an absent sector, never another one's bytes.
bool D88Image::ReadFoundHeader(const std::int64_t (&first)[kIdValues], const d88::SectorId& wanted,
                               d88::SectorHeader& header, std::int64_t& dataPosition) {
    if (wanted.r < 0 || wanted.r >= kIdValues || first[wanted.r] < 0) {
        return false;
    }
    const std::int64_t at = first[wanted.r];
    if (!m_blocks.Read(at, header.bytes, d88::kSectorHeaderSize) || !header.HasId(wanted)) {
        return false;
    }
    dataPosition = at + d88::kSectorHeaderSize;
    return true;
}

bool D88Image::FindSector(std::int32_t track, const d88::SectorId& wanted,
                          d88::SectorHeader& header, std::int64_t& dataPosition) {
    // Every lookup and every run reads the file afresh: a block kept from an earlier call holds
    // what the file held then, and the ID check of ReadFoundHeader would pass on it.
    RestartBlocks();
    std::int64_t first[kIdValues];
    WalkTrack(track, wanted.c, wanted.h, wanted.n, first);
    return ReadFoundHeader(first, wanted, header, dataPosition);
}

// The stored data size, not the size code, says how much is there; data past the capacity is
// left unread. Data cut off by the end of the file delivers nothing.
std::int32_t D88Image::ReadData(const d88::SectorHeader& header, std::int64_t dataPosition,
                                std::uint8_t* buffer, std::int32_t capacity) {
    const std::int32_t copied = std::max(0, std::min(header.GetDataSize(), capacity));
    return m_blocks.Read(dataPosition, buffer, copied) ? copied : 0;
}

std::int32_t D88Image::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                  std::int32_t capacity) {
    d88::SectorHeader header;
    std::int64_t dataPosition = 0;
    if (!FindSector(track, d88::SectorId{c, h, r, n}, header, dataPosition)) {
        return 0;
    }
    return ReadData(header, dataPosition, buffer, capacity);
}

std::int32_t D88Image::ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t length, RunSector* sectors, std::int32_t capacity,
                                   std::int32_t& found) {
    found = 0;
    if (n < 0 || n > d88::kMaxSizeCode) {
        return 0;
    }
    const std::int32_t sectorSize = d88::NominalSectorSize(n);
    RestartBlocks(); // afresh, as FindSector
    // The run's sectors in one track are found by one walk of it.
    std::int64_t first[kIdValues];
    std::int32_t walked = -1;
    std::int32_t total = 0;
    while (total < length) {
        const std::int32_t chunk = std::min(sectorSize, length - total);
        if (track != walked) {
            WalkTrack(track, c, h, n, first);
            walked = track;
        }
        d88::SectorHeader header;
        std::int64_t dataPosition = 0;
        if (!ReadFoundHeader(first, d88::SectorId{c, h, r, n}, header, dataPosition)) {
            return total;
        }
        if (found < capacity) {
            sectors[found++] = RunSector{track, r, header};
        }
        if (ReadData(header, dataPosition, buffer + total, chunk) < chunk) {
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
