// The reader's rules as a plain walk over the file's bytes, header by header, with nothing kept
// between calls: the reference the reader's block reads and sweeps are compared with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// Indexes the disks of an image once, on construction, then answers each lookup by following
// offsets from the selected disk's track table through its 16-byte sector headers. SelectDisk has
// to succeed first, since Start refuses every track while no disk is selected; SetGeometry matters
// to ReadSectors alone. Find and ReadTrackIds step through headers alike but stop differently, and
// ReadSector and ReadSectors build on Find. The byte vector is held by reference, so it must
// outlive the walk and stay unchanged.
class PlainWalk {
public:
    explicit PlainWalk(const std::vector<std::uint8_t>& file) : m_file(file) {
        std::int64_t offset = 0;
        // A size of 0 leaves the offset where it is, so the same header is indexed until the limit
        // of 64 ends the loop.
        while (m_disks.size() < 64 && offset <= INT32_MAX && Has(offset, 0x2B0)) {
            m_disks.push_back(offset);
            const std::int32_t size = Signed32(offset + 0x1C);
            // The disk with the negative size is already indexed and stays so; only the step
            // backwards is refused.
            if (size < 0) {
                break;
            }
            offset += size;
        }
    }

    std::int32_t GetDiskCount() const { return static_cast<std::int32_t>(m_disks.size()); }
    bool SelectDisk(std::int32_t index) {
        m_selected = -1;
        if (index < 0 || index >= GetDiskCount()) {
            return false;
        }
        m_selected = index;
        return true;
    }
    void SetGeometry(std::int32_t first, std::int32_t last) {
        m_first = first;
        m_last = last;
    }

    // The sector's header position, or -1.
    std::int64_t Find(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                      std::int32_t n) const {
        std::int64_t at = 0;
        if (!Start(track, at)) {
            return -1;
        }
        for (std::int64_t position = 0;; ++position) {
            if (!Has(at, 16)) {
                return -1;
            }
            const std::int32_t count = Le16(at + 4);
            if (count == 0) {
                return -1;
            }
            if (m_file[at] == c && m_file[at + 1] == h && m_file[at + 2] == r &&
                m_file[at + 3] == n) {
                return at;
            }
            // The count comes from the header just compared, and only equality stops the walk: at
            // position 1 a count of 2 ends it, but a count of 1 does not. Each step is at least 16
            // bytes, so the end of the file stops it at the latest.
            if (position == count - 1) {
                return -1;
            }
            at += 16 + Le16(at + 14);
        }
    }
    std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* buffer, std::int32_t capacity) const {
        const std::int64_t at = Find(track, c, h, r, n);
        if (at < 0) {
            return 0;
        }
        const std::int32_t copied = std::max(0, std::min(Le16(at + 14), capacity));
        // Data that runs past the file's end gives 0, not a partial copy; only capacity shortens a
        // read.
        if (copied == 0 || !Has(at + 16, copied)) {
            return 0;
        }
        std::memcpy(buffer, &m_file[at + 16], static_cast<std::size_t>(copied));
        return copied;
    }
    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* buffer, std::int32_t length) const {
        // 128 << 23 is 2^30, the largest size that fits a signed 32-bit integer.
        if (n < 0 || n > 23) {
            return 0;
        }
        const std::int32_t size = std::int32_t{128} << n;
        std::int32_t total = 0;
        while (total < length) {
            const std::int32_t chunk = std::min(size, length - total);
            // A short sector ends the run uncounted, though its bytes may already be in the
            // buffer.
            if (ReadSector(track, c, h, r, n, buffer + total, chunk) < chunk) {
                return total;
            }
            total += chunk;
            // After the last sector the run changes sides: from track 72, C 36, H 0 to track 73, C
            // 36, H 1, then to track 74, C 37, H 0.
            if (r == m_last) {
                ++track;
                c += h == 0 ? 0 : 1;
                h = h == 0 ? 1 : 0;
                r = m_first;
            } else {
                ++r;
            }
        }
        return total;
    }
    std::int32_t ReadTrackIds(std::int32_t track, std::uint8_t* buffer, std::int32_t capacity,
                              std::int64_t* positions) const {
        std::int64_t at = 0;
        if (!Start(track, at)) {
            return 0;
        }
        std::int32_t written = 0;
        for (std::int64_t position = 0; capacity - written >= 4; ++position) {
            if (!Has(at, 16)) {
                break;
            }
            std::memcpy(buffer + written, &m_file[at], 4);
            positions[written / 4] = at;
            written += 4;
            const std::int32_t count = Le16(at + 4);
            at += 16 + Le16(at + 14);
            // With a count of 0 this compares with -1 and never matches, so a listing runs on
            // where Find gives up.
            if (position == count - 1) {
                break;
            }
        }
        return written;
    }
    const std::uint8_t* Header(std::int64_t at) const { return &m_file[at]; }

private:
    bool Has(std::int64_t at, std::int64_t count) const {
        return at >= 0 && at + count <= static_cast<std::int64_t>(m_file.size());
    }
    std::int32_t Le16(std::int64_t at) const { return m_file[at] | (m_file[at + 1] << 8); }
    std::int32_t Signed32(std::int64_t at) const {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | m_file[at + i];
        }
        return static_cast<std::int32_t>(value);
    }
    bool Start(std::int32_t track, std::int64_t& at) const {
        if (m_selected < 0 || track < 0 || track >= 164) {
            return false;
        }
        const std::int64_t disk = m_disks[m_selected];
        const std::int32_t entry = Signed32(disk + 0x20 + 4 * track);
        // An entry equal to the disk size passes, so a track may start right where the disk ends.
        if (entry <= 0 || entry > Signed32(disk + 0x1C)) {
            return false;
        }
        at = disk + entry;
        return true;
    }

    const std::vector<std::uint8_t>& m_file;
    std::vector<std::int64_t> m_disks;
    std::int32_t m_selected = -1;
    std::int32_t m_first = 1;
    std::int32_t m_last = 16;
};

} // namespace testsupport
