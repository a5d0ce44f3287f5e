/*
 * Makes folders and enters them through a descriptor and fchdir, and stamps written files with
 * their time. EnterTop keeps the top open as a descriptor for ReturnToTop, so it must succeed
 * first.
 */
#include "Folder.h"
#include "WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

int g_top = -1;

// Opens `name` as a folder and makes it the current directory.
int Enter(const char* name, int flags) {
    const int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0) {
        return errno;
    }
    // errno is read before close, which may change it; the current directory outlasts the
    // descriptor.
    const int error = fchdir(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

int Make(const char* name) {
    // An existing name passes whatever it is; O_DIRECTORY in Enter then refuses a plain file.
    return mkdir(name, 0777) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

int EnterTop(const char* dir) {
    int error = Make(dir);
    if (error == 0) {
        error = Enter(dir, 0);
    }
    if (error != 0) {
        return error;
    }
    if (g_top >= 0) {
        close(g_top);
    }
    g_top = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return g_top >= 0 ? 0 : errno;
}

int ReturnToTop() {
    return g_top >= 0 && fchdir(g_top) == 0 ? 0 : (g_top < 0 ? EBADF : errno);
}

int EnterFolder(const char* name) {
    const int error = Make(name);
    return error != 0 ? error : Enter(name, O_NOFOLLOW);
}

int SetStreamTime(std::FILE* file, std::int64_t time) {
    // Access time first, then modification time, both in whole seconds.
    const timespec times[2] = {{static_cast<std::time_t>(time), 0},
                               {static_cast<std::time_t>(time), 0}};
    return futimens(fileno(file), times) == 0 ? 0 : errno;
}
