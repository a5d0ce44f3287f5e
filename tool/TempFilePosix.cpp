// The temporary file on POSIX systems: open with O_EXCL, the old file's access carried over
// with fchown, fchmod and, on Linux, its extended attributes and inode flags, and rename.
#include "TempFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

namespace {

#ifdef __linux__
// Room for the longest list of attribute names and the largest value Linux has (XATTR_LIST_MAX,
// XATTR_SIZE_MAX).
constexpr std::size_t kAttributeRoom = 65536;
char g_oldNames[kAttributeRoom];
char g_newNames[kAttributeRoom];
char g_value[kAttributeRoom];

// Calls `visit` with each name of a list of `size` bytes of NUL-ended names, as listxattr gives
// it, until it returns false; false then.
template <typename Visit>
bool EveryName(const char* names, ssize_t size, Visit visit) {
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        if (!visit(names + at)) {
            return false;
        }
    }
    return true;
}

// Whether the list holds `attribute`.
bool Lists(const char* names, ssize_t size, const char* attribute) {
    return !EveryName(names, size, [attribute](const char* listed) {
        return std::strcmp(listed, attribute) != 0;
    });
}

// Gives the new file `fd` every extended attribute of the old file `name`, the access ACL
// among them, as the attributes' bytes (no ACL library is needed), and takes from it what it
// was given at its create and the old file lacks: a directory's default ACL. False where one
// cannot be carried over. What the kernel takes from a file whose contents are written (its
// capabilities, as it takes setuid) it takes from the new one too, as it is written after this.
bool CarryAttributes(int fd, const char* name) {
    const ssize_t oldSize = llistxattr(name, g_oldNames, sizeof g_oldNames);
    if (oldSize < 0) {
        // A file system without attributes has none to carry over.
        return errno == ENOTSUP;
    }
    const bool copied = EveryName(g_oldNames, oldSize, [name, fd](const char* attribute) {
        const ssize_t size = lgetxattr(name, attribute, g_value, sizeof g_value);
        return size >= 0 &&
               fsetxattr(fd, attribute, g_value, static_cast<std::size_t>(size), 0) == 0;
    });
    if (!copied) {
        return false;
    }
    const ssize_t newSize = flistxattr(fd, g_newNames, sizeof g_newNames);
    if (newSize < 0) {
        return false;
    }
    return EveryName(g_newNames, newSize, [oldSize, fd](const char* attribute) {
        return Lists(g_oldNames, oldSize, attribute) || fremovexattr(fd, attribute) == 0 ||
               errno == ENODATA;
    });
}

// The inode flags (chattr) that can be seen without opening the old file: statx reports them,
// with the same bits as FS_IOC_GETFLAGS. The others (A, C, S and the like) need an open, which
// the old file is spared (InspectExistingFile); immutable and append-only files are never
// replaced, as they cannot be written.
constexpr int kSeenFlags = FS_NODUMP_FL | FS_COMPR_FL;
static_assert(STATX_ATTR_NODUMP == FS_NODUMP_FL && STATX_ATTR_COMPRESSED == FS_COMPR_FL,
              "statx reports these inode flags with the bits of FS_IOC_GETFLAGS");

// Gives the new file `fd` the old file's inode flags that kSeenFlags names, and none of them
// that the old file lacks. False where one cannot be carried over.
bool CarryInodeFlags(int fd, const char* name) {
    struct statx old {};
    if (statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, 0, &old) != 0) {
        return false;
    }
    const int wanted = static_cast<int>(old.stx_attributes & old.stx_attributes_mask) & kSeenFlags;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        // A file system without inode flags gives the new file none.
        return wanted == 0;
    }
    int carried = (flags & ~kSeenFlags) | wanted;
    return carried == flags || ioctl(fd, FS_IOC_SETFLAGS, &carried) == 0;
}
#endif

// Gives the new file `fd` what a plain create would have kept of the old file `name`: its
// group, its owner when running as root (only root may give a file away), and on Linux its
// extended attributes and inode flags. False where one of them cannot be carried over: a group
// the user is not in, a file system that refuses the owner.
bool CarryAccess(int fd, const char* name, const ExistingFile& existing) {
    struct stat created;
    if (fstat(fd, &created) != 0) {
        return false;
    }
    const auto owner = static_cast<uid_t>(existing.owner);
    const auto group = static_cast<gid_t>(existing.group);
    const bool giveAway = geteuid() == 0 && created.st_uid != owner;
    // Asked only where something changes: a file system that takes no chown at all (sshfs,
    // some FUSE mounts) still keeps a file that already has its user's group.
    if ((giveAway || created.st_gid != group) &&
        fchown(fd, giveAway ? owner : static_cast<uid_t>(-1), group) != 0) {
        return false;
    }
#ifdef __linux__
    return CarryAttributes(fd, name) && CarryInodeFlags(fd, name);
#else
    // Other systems' ACLs and attributes are not carried over.
    (void)name;
    return true;
#endif
}

} // namespace

bool IsOpenFile(const char* name, const FileIdentity& image) {
    struct stat named;
    return stat(name, &named) == 0 &&
           FileIdentity{static_cast<std::uint64_t>(named.st_dev),
                        static_cast<std::uint64_t>(named.st_ino)} == image;
}

int InspectExistingFile(const char* name, ExistingFile& existing) {
    existing = ExistingFile{};
    struct stat status;
    if (lstat(name, &status) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        return 0;
    }
    // The kernel's own answer to "may this process write it", the check a plain create makes,
    // with root's privileges, ACLs and read-only mounts counted. Asked without opening the
    // file: an open for writing breaks another program's lease on it (Samba's oplocks, file
    // indexers) or fails on one, and tells everyone watching the file that it was written.
    if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    existing.keepMode = true;
    existing.mode = static_cast<unsigned>(status.st_mode & 0777);
    existing.owner = static_cast<unsigned>(status.st_uid);
    existing.group = static_cast<unsigned>(status.st_gid);
    return 0;
}

int CreateExclusive(const char* path, const char* name, const ExistingFile& existing,
                    std::FILE*& file) {
    // The kernel applies the umask (and a default ACL) to 0666, as for a plain create. A file
    // that replaces another is created open to its owner alone, with no more than the owner's
    // bits of the old file, and only opened wider once it has the old file's group and
    // attributes: created with the old bits, it could be opened in between by a group or a user
    // the old file kept out, who would then read the new contents.
    const mode_t mode = existing.keepMode ? static_cast<mode_t>(existing.mode & 0700) : 0666;
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        return errno;
    }
    bool ready = true;
    if (existing.keepMode) {
        // The old bits, even those the umask takes away; only the owner's where the group or
        // an attribute stayed behind, so that access can narrow but never widen.
        const unsigned kept =
            CarryAccess(fd, name, existing) ? existing.mode : existing.mode & 0700;
        ready = fchmod(fd, static_cast<mode_t>(kept)) == 0;
    }
    file = ready ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path);
        return error;
    }
    return 0;
}

int ReplaceWithTempFile(const char* tempName, const char* name) {
    // rename() replaces a link of that name itself, never what it points to.
    return std::rename(tempName, name) == 0 ? 0 : errno;
}

int RemoveTempFile(const char* tempName) {
    return std::remove(tempName) == 0 ? 0 : errno;
}
