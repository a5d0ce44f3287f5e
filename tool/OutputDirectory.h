// The folder d88cut writes Disk A's files into when -C names one. It is opened before the image
// and entered once the image is open, so that the image's path is read as given and every file
// is then written by its name there, as into the current directory: the same replacement that
// never follows a planted link. The platform's halves: OutputDirectoryPosix.cpp (held open
// from the start, entered by fchdir) and OutputDirectoryWindows.cpp.
#pragma once

#include <string>

struct OutputDirectory {
    int fd = -1;      // POSIX: the folder, open
    std::string path; // Windows: the folder's path, as given
};

// Opens the folder `path` for writing into. 0, or the errno of what failed (ENOTDIR for a
// file that is no folder).
int OpenOutputDirectory(const char* path, OutputDirectory& directory);

// Makes the folder opened the one Disk A's files are written into, and lets it go. 0 or the
// errno.
int EnterOutputDirectory(OutputDirectory& directory);
