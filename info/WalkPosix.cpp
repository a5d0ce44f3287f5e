#include "Walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

const char kFolderSeparator = '/';

namespace {

// The folder the run started in, where every path of the command line is taken from: held open
// from the first folder on, so that the walk can come back to it whatever it entered.
int g_home = -1;

#ifdef O_PATH
constexpr int kHomeFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // no read permission needed
#else
constexpr int kHomeFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Lists the folder open as `fd` (taken over: closed here) into `names` and stands the walk in
// it. 0 or the errno.
int ListAndEnter(int fd, std::vector<std::string>& names) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        close(fd);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (error == 0 && fchdir(dirfd(dir)) != 0) {
        error = errno;
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return error;
}

} // namespace

int EnterFolder(const std::string& name, bool top, const WalkPlace&, WalkPlace& place,
                std::vector<std::string>& names) {
    place = WalkPlace{};
    place.top = top;
    if (top && g_home < 0) {
        g_home = open(".", kHomeFlags);
        if (g_home < 0) {
            return errno;
        }
    }
    struct stat here {};
    if (!top && stat(".", &here) != 0) {
        return errno;
    }
    place.parentDevice = static_cast<std::uint64_t>(here.st_dev);
    place.parentInode = static_cast<std::uint64_t>(here.st_ino);
    // A link in a folder is not followed; O_NONBLOCK keeps a FIFO put in the folder's place
    // from holding the walk.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (top ? 0 : O_NOFOLLOW);
    const int fd = open(name.c_str(), flags);
    if (fd < 0) {
        return errno;
    }
    return ListAndEnter(fd, names);
}

int LeaveFolder(const WalkPlace& place) {
    if (place.top) {
        return fchdir(g_home) == 0 ? 0 : errno;
    }
    // Up by "..", which is the folder the walk came from unless the folder was moved meanwhile:
    // then the walk cannot go on where it was.
    struct stat up {};
    if (chdir("..") != 0 || stat(".", &up) != 0) {
        return errno;
    }
    const bool same = static_cast<std::uint64_t>(up.st_dev) == place.parentDevice &&
                      static_cast<std::uint64_t>(up.st_ino) == place.parentInode;
    return same ? 0 : ENOENT;
}

int EntryKindOf(const WalkPlace&, const std::string& name, EntryKind& kind) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) {
        return errno;
    }
    kind = S_ISLNK(st.st_mode)   ? EntryKind::Link
           : S_ISDIR(st.st_mode) ? EntryKind::Folder
           : S_ISREG(st.st_mode) ? EntryKind::File
                                 : EntryKind::Other;
    return 0;
}

std::string EntryOpenPath(const WalkPlace&, const std::string& name) {
    return name;
}
