// The D88 disk-image format, as far as this reader interprets it.
//
// A D88 file is one or more disk images back to back, with no file header. Disk 0 starts at
// offset 0; disk k + 1 starts at disk k's offset plus the disk size stored in disk k's header.
//
// Disk header, 0x2B0 bytes at the start of every disk image:
//   0x00  16   disk name, 8-bit characters, NUL-ended when shorter than 16
//   0x10  11   name terminator, reserved bytes, write-protect flag at 0x1A (0x00 writable,
//              0x10 protected; not interpreted by the reader, IsKnownWriteProtect)
//   0x1B   1   media type (0x00 2D, 0x10 2DD, 0x20 2HD, ...), kept as a plain number
//   0x1C   4   disk size: this disk image's length in bytes, header included
//   0x20 656   track table: 164 offsets of 4 bytes, from the start of this disk image;
//              0 marks an absent track. Track index = 2 x cylinder + head (TrackCylinder,
//              TrackHead).
//
// A track is its sector records back to back. Sector record:
//    0     1   C  cylinder of the sector ID
//    1     1   H  head
//    2     1   R  record (sector number)
//    3     1   N  size code; nominal length 128 << N
//    4     2   number of sectors in this track (repeated in every header)
//    6     1   density: 0x00 double (MFM), 0x40 single (FM)
//    7     1   deleted mark: 0x00 normal data, 0x10 deleted data
//    8     1   status the drive reported when the disk was read (PC-98 BIOS codes: 0x00 normal,
//              0xB0 data CRC error, ...; StatusName)
//    9     5   reserved
//              Bytes 6 to 13 are not interpreted by the reader; d88info reports them.
//   14     2   data size: bytes of data that follow this header (not derived from N)
//   16     -   the data
//
// All numbers are little-endian. 32-bit fields are held signed, as the reader compares them.
#pragma once

#include "ByteOrder.h"

#include <cstdint>

namespace d88 {

constexpr int kDiskHeaderSize = 0x2B0;
constexpr int kNameOffset = 0x00;
constexpr int kNameSize = 16;
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kTrackCount = 164;
constexpr int kTrackEntrySize = 4;

constexpr int kSectorHeaderSize = 16;
constexpr int kIdCOffset = 0;
constexpr int kIdHOffset = 1;
constexpr int kIdROffset = 2;
constexpr int kIdNOffset = 3;
constexpr int kIdSize = 4;
constexpr int kSectorCountOffset = 4;
constexpr int kDensityOffset = 6;
constexpr int kDeletedOffset = 7;
constexpr int kStatusOffset = 8;
constexpr int kDataSizeOffset = 14;

// A sector lookup examines at most this many headers from its track's start: when the last of
// them is not the sector, the sector is absent. No real track holds more than a few dozen
// sectors; a walk that the counts never end (crafted or damaged headers) would otherwise run on
// through the rest of the file, into other disks' sectors. d88info's listing and check stop at
// the same number of records a track.
constexpr std::int32_t kMaxTrackHeaders = 256;

// Size codes above this would shift 128 out of a positive 32-bit value.
constexpr int kMaxSizeCode = 23;

constexpr std::int32_t NominalSectorSize(int n) {
    return std::int32_t{128} << n;
}

// The cylinder and head a track index stands for, on the double-sided disks this format holds:
// the ID a sector of that track is expected to carry.
constexpr std::int32_t TrackCylinder(std::int32_t track) {
    return track / 2;
}
constexpr std::int32_t TrackHead(std::int32_t track) {
    return track % 2;
}

// The name of a media type the format knows ("2D", "2DD", "2HD", "1D", "1DD"), or nullptr.
const char* MediaTypeName(std::int32_t type);
// "data CRC error" and the other status codes D88 writers take from the PC-98 BIOS, or nullptr
// for a code without a name.
const char* StatusName(std::int32_t status);

// Write-protect byte 0x1A: the two values writers use.
constexpr std::int32_t kWriteProtectOff = 0x00;
constexpr std::int32_t kWriteProtectOn = 0x10;
// Header byte 7 of a deleted sector.
constexpr std::int32_t kDeletedMark = 0x10;
constexpr bool IsKnownWriteProtect(std::int32_t value) {
    return value == kWriteProtectOff || value == kWriteProtectOn;
}

// Whether a track table entry names a track inside its disk; the reader takes any other entry
// as an absent track. The comparison is signed: an entry with its top bit set would point before
// the disk, into an earlier disk of the file (a header-only disk whose entries point back into a
// Disk A would pass for a second Disk A). An entry up to the disk's size counts, even where too
// few bytes are left in the disk for one header: its walk reads what follows the disk.
constexpr bool IsTrackInDisk(std::int32_t trackOffset, std::int32_t diskSize) {
    return trackOffset > 0 && trackOffset <= diskSize;
}

// A sector's four ID values. Callers may pass any integer; only 0 to 255 can match a header.
struct SectorId {
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
};

// The raw disk header as read from the file, with its fields decoded on demand.
struct DiskHeader {
    std::uint8_t bytes[kDiskHeaderSize];

    std::int32_t GetDiskSize() const { return ToSigned32(ReadLE32(bytes + kDiskSizeOffset)); }
    std::int32_t GetMediaType() const { return bytes[kMediaTypeOffset]; }
    std::int32_t GetWriteProtect() const { return bytes[kWriteProtectOffset]; }
    std::int32_t GetTrackOffset(int track) const {
        return ToSigned32(ReadLE32(bytes + kTrackTableOffset + kTrackEntrySize * track));
    }
    const std::uint8_t* GetNameField() const { return bytes + kNameOffset; }
};

// The raw 16-byte header in front of every sector's data.
struct SectorHeader {
    std::uint8_t bytes[kSectorHeaderSize];

    SectorId GetId() const {
        return {bytes[kIdCOffset], bytes[kIdHOffset], bytes[kIdROffset], bytes[kIdNOffset]};
    }
    bool HasId(const SectorId& id) const {
        const SectorId own = GetId();
        return own.c == id.c && own.h == id.h && own.r == id.r && own.n == id.n;
    }
    std::int32_t GetSectorCount() const { return ReadLE16(bytes + kSectorCountOffset); }
    std::int32_t GetDensity() const { return bytes[kDensityOffset]; }
    std::int32_t GetDeletedMark() const { return bytes[kDeletedOffset]; }
    std::int32_t GetStatus() const { return bytes[kStatusOffset]; }
    std::int32_t GetDataSize() const { return ReadLE16(bytes + kDataSizeOffset); }
};

// The step of every walk through a track's headers: the header at `at`, the `position`th from
// the track's start (from 0), is followed by the one at `at` plus its header and data size;
// false when its count says it is the track's last (its count is its position plus one).
inline bool NextHeader(const SectorHeader& header, std::int32_t position, std::int64_t& at) {
    if (position == header.GetSectorCount() - 1) {
        return false;
    }
    at += kSectorHeaderSize + header.GetDataSize();
    return true;
}

} // namespace d88
