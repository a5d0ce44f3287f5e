// Writes the three-disk sample set (Disks A, B and C, 40 cylinders, 2 heads, 16 sectors of 256
// bytes each) to the path given, as one D88 file. With --crc-error, one sector of DRIVER
// (track 72, R 7) carries the status "data CRC error", as a disk read by a drive that could not
// trust that sector would: the example of what d88info flags.
#include "D88Writer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] = "Usage: d88-sample-set [--crc-error] OUTPUT.d88\n";

} // namespace

int main(int argc, char** argv) {
    bool crcError = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(arg, "--crc-error") == 0) {
            crcError = true;
        } else if ((arg[0] == '-' && arg[1] != '\0') || path != nullptr) {
            // An unknown option is no file name to write to.
            std::fputs(kUsage, stderr);
            return 1;
        } else {
            path = arg;
        }
    }
    if (path == nullptr) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    d88w::Disk diskA = d88w::SetDisk('A');
    if (crcError) {
        d88w::FindSector(diskA, 72, 7)->status = 0xB0;
    }
    const d88w::Bytes image = d88w::WriteImage({diskA, d88w::SetDisk('B'), d88w::SetDisk('C')});
    if (!d88w::SaveFile(path, image)) {
        std::perror(path);
        return 1;
    }
    return 0;
}
