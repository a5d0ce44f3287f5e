/*
 * Holds the folder by descriptor between the two calls, so entering it does not look its path up
 * again.
 */
#include "OutputDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int OpenOutputDirectory(const char* path, OutputDirectory& directory) {
    directory.fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return directory.fd >= 0 ? 0 : errno;
}

int EnterOutputDirectory(OutputDirectory& directory) {
    // Taken before close, which may overwrite errno.
    const int error = fchdir(directory.fd) == 0 ? 0 : errno;
    close(directory.fd);
    directory.fd = -1;
    return error;
}
