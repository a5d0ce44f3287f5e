// Writes the three-disk sample set (Disks A, B and C, 40 cylinders, 2 heads, 16 sectors of 256
// bytes each) to the path given, as one D88 file.
#include "D88Writer.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "d88-sample-set");
        return 1;
    }
    const d88w::Bytes image =
        d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')});
    if (!d88w::SaveFile(argv[1], image)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
