// Disk identification: the last sector of a 40-cylinder double-sided disk (track 79, C 39, H 1,
// R 16, N 1) begins with "D" and the letter of the disk in the set.
#include "Identify.h"

#include "Extract.h"
#include "Globals.h"
#include "Messages.h"

#include <cstdio>

namespace {

constexpr std::int32_t kIdTrack = 79;
constexpr std::int32_t kIdCylinder = 39;
constexpr std::int32_t kIdHead = 1;
constexpr std::int32_t kIdRecord = 16;
constexpr std::int32_t kIdSizeCode = 1;
constexpr std::int32_t kIdLength = 256;

constexpr std::uint8_t kSignature = 'D';

} // namespace

bool IdentifyDisk() {
    // A request of exactly one sector delivers all 256 bytes or nothing.
    if (g_image.ReadSectors(kIdTrack, kIdCylinder, kIdHead, kIdRecord, kIdSizeCode, g_buffer,
                            kIdLength) == 0) {
        return false;
    }
    if (g_buffer[0] != kSignature) {
        return true;
    }
    switch (g_buffer[1]) {
    case 'A':
        std::fputs(kDiskAMessage, stdout);
        ExtractDiskA();
        break;
    case 'B':
        std::fputs(kDiskBMessage, stdout);
        break;
    case 'C':
        std::fputs(kDiskCMessage, stdout);
        break;
    default:
        break;
    }
    return true;
}
