// Sector access on the selected disk: one sector by ID, runs of sectors across tracks, and the
// list of a track's sector IDs. Every call starts with an absolute seek to its track, so no call
// depends on where an earlier one left the stream.
#include "D88Image.h"

#include <algorithm>

bool D88Image::SeekToTrack(std::int32_t track) {
    if (m_file == nullptr || track < 0 || track >= d88::kTrackCount) {
        return false;
    }
    const std::int32_t trackOffset = m_trackOffsets[track];
    // The comparison is signed. A damaged entry with its top bit set would point before the
    // disk, into an earlier disk of the file: a header-only disk whose entries point back into
    // a Disk A would pass for a second Disk A. It counts as absent, like 0.
    if (trackOffset <= 0 || trackOffset > m_diskSize) {
        return false;
    }
    return SeekTo(std::int64_t{m_diskOffset} + trackOffset);
}

// The one scan behind ReadSector and ReadSectorHeader, so both stop at the same header.
bool D88Image::FindSector(std::int32_t track, const SectorId& wanted, SectorHeader& header,
                          std::int64_t& dataPosition) {
    if (!SeekToTrack(track)) {
        return false;
    }
    // The sector count is taken from each header as it is read. Images whose headers disagree
    // on the count can carry the scan past the track's end; it then stops at a header whose
    // count equals its position plus one, a count of 0, or the end of the file.
    std::int64_t at = std::int64_t{m_diskOffset} + m_trackOffsets[track];
    for (std::int64_t position = 0;; ++position) {
        if (!ReadExactly(header.bytes, d88::kSectorHeaderSize)) {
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
        if (!Skip(dataSize) || position == count - 1) {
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
    return SeekTo(dataPosition) && ReadExactly(buffer, copied) ? copied : 0;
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
    if (!SeekToTrack(track)) {
        return 0;
    }
    // Unlike ReadSector, a header with a count of 0 is listed and does not end the listing.
    std::int64_t at = std::int64_t{m_diskOffset} + m_trackOffsets[track];
    std::int32_t written = 0;
    for (std::int64_t position = 0; capacity - written >= d88::kIdSize; ++position) {
        SectorHeader header;
        if (!ReadExactly(header.bytes, d88::kSectorHeaderSize)) {
            break;
        }
        std::copy(header.bytes, header.bytes + d88::kIdSize, buffer + written);
        if (positions != nullptr) {
            positions[written / d88::kIdSize] = at;
        }
        written += d88::kIdSize;
        at += d88::kSectorHeaderSize + header.GetDataSize();
        if (!Skip(header.GetDataSize()) || position == header.GetSectorCount() - 1) {
            break;
        }
    }
    return written;
}
