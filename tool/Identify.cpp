// Disk identification.
#include "Identify.h"

#include "Extract.h"
#include "Globals.h"
#include "Messages.h"
#include "StandardStreams.h"

std::int32_t ReadIdentificationSector(D88Image& image, std::uint8_t* buffer) {
    // A request of exactly one sector delivers all 256 bytes or nothing.
    return image.ReadSectors(idsector::kTrack, idsector::kCylinder, idsector::kHead,
                             idsector::kRecord, idsector::kSizeCode, buffer, idsector::kLength);
}

char SetDiskLetter(const std::uint8_t* sector) {
    if (sector[0] != 'D') {
        return 0;
    }
    switch (sector[1]) {
    case 'A':
    case 'B':
    case 'C':
        return static_cast<char>(sector[1]);
    default:
        return 0;
    }
}

bool IdentifyDisk() {
    if (ReadIdentificationSector(g_image, g_buffer) == 0) {
        return false;
    }
    switch (SetDiskLetter(g_buffer)) {
    case 'A':
        PrintOut(kDiskAMessage);
        ExtractDiskA();
        break;
    case 'B':
        PrintOut(kDiskBMessage);
        break;
    case 'C':
        PrintOut(kDiskCMessage);
        break;
    default:
        break;
    }
    return true;
}
