#include "DiskWalk.h"

int main(int argc, char** argv) {
    return RunDiskWalk(argc, argv);
}
