// A sector's whole header, for callers that want to know what the drive reported about the
// sector (status, deleted mark, density) and not only its data.
#include "D88Image.h"

bool D88Image::ReadSectorHeader(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                                std::int32_t n, SectorHeader& header) {
    if (!SeekToTrack(track)) {
        return false;
    }
    // The scan ReadSector makes, stopping where it stops, so the header handed out is the one
    // of the very sector ReadSector copies.
    const SectorId wanted{c, h, r, n};
    for (std::int64_t position = 0;; ++position) {
        SectorHeader read;
        if (!ReadExactly(read.bytes, d88::kSectorHeaderSize) || read.GetSectorCount() == 0) {
            return false;
        }
        if (read.HasId(wanted)) {
            header = read;
            return true;
        }
        if (!Skip(read.GetDataSize()) || position == read.GetSectorCount() - 1) {
            return false;
        }
    }
}
