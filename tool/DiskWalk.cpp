#include "DiskWalk.h"

#include "Globals.h"
#include "Identify.h"
#include "Messages.h"
#include "StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Every disk of the set numbers its sectors 1 to 16 on every track.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

// The path as given, with control bytes shown as \xNN: a crafted name cannot move the cursor,
// clear the screen or retitle the terminal. These are the C0 controls, DEL, and the C1 controls
// as UTF-8 spells them (C2 80 to C2 9F), since a UTF-8 terminal acts on U+009B as on ESC [.
// Other bytes stay, so that a path in UTF-8 or Shift_JIS still reads as it is.
std::string EscapeControlBytes(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const auto next = static_cast<unsigned char>(p[1]);
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            const int count = c1 ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(p[i]));
                out += escaped;
            }
            p += count - 1;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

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
    errno = 0;
    if (!g_image.Open(argv[1])) {
        const int error = errno;
        PrintErr(kOpenFailedMessage);
        // The message above names no file; a pipe or a terminal needs saying why, as it opens
        // fine and only cannot be read as an image.
        if (error == ESPIPE) {
            std::fprintf(stderr, kCannotPositionFormat, EscapeControlBytes(argv[1]).c_str(),
                         Reason(error));
        }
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
