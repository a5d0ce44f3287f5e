#include "DiskWalk.h"

#include "Globals.h"
#include "Identify.h"
#include "Messages.h"

#include <cstdio>

namespace {

// Every disk of the set numbers its sectors 1 to 16 on every track.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

} // namespace

bool SelectForWalk(D88Image& image, std::int32_t disk) {
    const bool selected = image.SelectDisk(disk);
    image.SetGeometry(kFirstSector, kLastSector);
    return selected;
}

int RunDiskWalk(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, kUsageFormat, argc > 0 ? argv[0] : "d88cut");
        return 1;
    }
    if (!g_image.Open(argv[1])) {
        std::fputs(kOpenFailedMessage, stderr);
        return 1;
    }
    // The image stays open until g_image is destroyed at exit.
    const std::int32_t diskCount = g_image.GetDiskCount();
    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        // Every index below the count was indexed by Open. A header that can no longer be read
        // leaves no disk selected, and the identification below then finds nothing.
        SelectForWalk(g_image, disk);
        if (!IdentifyDisk()) {
            break;
        }
    }
    return 0;
}
