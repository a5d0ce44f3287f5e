#pragma once

// The whole run of the tool: checks the command line, opens the image with g_image and walks
// its disks in index order. Returns the exit status: 1 for a usage or open error, 0 otherwise.
// --help and --version (-h, -V) alone answer at once: 0, or 1 when standard output fails.
int RunDiskWalk(int argc, char** argv);
