// A sector's whole header, for callers that want to know what the drive reported about the
// sector (status, deleted mark, density) and not only its data.
#include "D88Image.h"

bool D88Image::ReadSectorHeader(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                                std::int32_t n, d88::SectorHeader& header) {
    std::int64_t dataPosition = 0;
    return FindSector(track, d88::SectorId{c, h, r, n}, header, dataPosition);
}
