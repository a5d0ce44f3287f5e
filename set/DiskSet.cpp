#include "DiskSet.h"

namespace {

// Every disk of the set numbers its sectors 1 to 16 on every track.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

// The signature's first byte, before the letter.
constexpr std::uint8_t kSignatureByte = 'D';

} // namespace

bool SelectForWalk(D88Image& image, std::int32_t disk) {
    const bool selected = image.SelectDisk(disk);
    image.SetGeometry(kFirstSector, kLastSector);
    return selected;
}

std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer) {
    // A request of exactly one sector delivers all 256 bytes or nothing.
    return image.ReadSectors(kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
                             kIdSectorSizeCode, buffer, kIdSectorLength);
}

int SignatureDiskIndex(const std::uint8_t* sector) {
    if (sector[0] != kSignatureByte) {
        return -1;
    }
    for (int index = 0; index < kSetDiskCount; ++index) {
        if (sector[1] == static_cast<std::uint8_t>(kSetLetters[index])) {
            return index;
        }
    }
    return -1;
}
