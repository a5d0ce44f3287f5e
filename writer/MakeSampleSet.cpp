// Writes the three-disk sample set (Disks A, B and C, 40 cylinders, 2 heads, 16 sectors of 256
// bytes each) to the path given, as one D88 file. With --crc-error, one sector of DRIVER
// (track 72, R 7) carries the status "data CRC error", as a disk read by a drive that could not
// trust that sector would: the example of what d88info flags.
#include "D88Writer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool crcError = argc == 3 && std::strcmp(argv[1], "--crc-error") == 0;
    if (argc != 2 && !crcError) {
        std::fprintf(stderr, "Usage: %s [--crc-error] OUTPUT.d88\n",
                     argc > 0 ? argv[0] : "d88-sample-set");
        return 1;
    }
    const char* path = argv[argc - 1];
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
