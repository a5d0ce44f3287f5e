#pragma once

#include "D88Image.h"

#include <cstdint>

// Selects disk `disk` of `image` the way the walk does (every disk of the set numbers its
// sectors 1 to 16 on every track); false when its header can no longer be read.
bool SelectForWalk(D88Image& image, std::int32_t disk);

// The whole run of the tool: checks the command line, opens the image with g_image and walks
// its disks in index order. Returns the exit status: 1 for a usage or open error, 0 otherwise.
int RunDiskWalk(int argc, char** argv);
