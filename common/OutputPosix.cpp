#include "Output.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool Output::PipeReaderGone() {
    return false; // errno says EPIPE
}

void KeepStandardDescriptors() {
    // Opened in order, each open takes the lowest free number: the one that is missing. Held
    // by the root directory, read only: writes to it fail as to a closed descriptor, and a
    // path that names it (/dev/stdin after `<&-`) opens as a directory, never as an empty file
    // that would read as an empty image.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = open("/", O_RDONLY | O_DIRECTORY);
            if (held >= 0 && held != fd) {
                close(held);
            }
        }
    }
}
