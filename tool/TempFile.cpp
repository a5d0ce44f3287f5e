#include "TempFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#endif

namespace {

// A name another process cannot guess, so it cannot plant anything there in advance; a second
// run in the same directory draws its own. Every name is drawn afresh from the system's random
// source: one name seen gives no clue to the next.
std::uint64_t RandomBits() {
    try {
        static std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // No random source: the clock still differs between calls and runs. The exclusive
        // create keeps such a name safe, only no longer unguessable.
        static std::uint64_t calls = 0;
        return static_cast<std::uint64_t>(
                   std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
               (++calls * 0x9E3779B97F4A7C15u);
    }
}

// The attempts before giving up on names that are all taken: only a directory flooded with
// this tool's temporary names, or a failing random source, can use them up.
constexpr int kAttempts = 100;

#ifdef _WIN32
// Up to about a tenth of a second for a rename that another run holds up.
constexpr int kRenameAttempts = 50;
constexpr DWORD kRenamePauseMs = 2;
#endif

#ifdef _WIN32

int ErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Delete sharing lets the Ctrl-C handler remove the file while this thread still writes it.
std::FILE* CreateExclusive(const char* path, const char*, const ExistingFile&) {
    const HANDLE handle =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoFromLastError();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileA(path);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        DeleteFileA(path);
        errno = error;
    }
    return file;
}

#else

#ifdef __linux__
// The access ACL, kept by Linux as an extended attribute. Read and written as the attribute's
// bytes: what the old file held goes to the new one unchanged, with no ACL library needed.
constexpr char kAclAttribute[] = "system.posix_acl_access";
// Room for the largest attribute value Linux has (XATTR_SIZE_MAX), so every ACL fits.
char g_acl[65536];
#endif

// Gives the new file `fd` what a plain create would have kept of the old file `name`: its
// group, its owner when running as root (only root may give a file away), and its access ACL.
// False where one of them cannot be carried over: a group the user is not in, a file system
// that refuses the owner.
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
    const ssize_t size = lgetxattr(name, kAclAttribute, g_acl, sizeof g_acl);
    if (size >= 0) {
        return fsetxattr(fd, kAclAttribute, g_acl, static_cast<std::size_t>(size), 0) == 0;
    }
    if (errno == ENODATA) {
        // The old file has none, so the new one keeps none of the directory's default ACL.
        return fremovexattr(fd, kAclAttribute) == 0 || errno == ENODATA;
    }
    // A file system without ACLs has none to carry over.
    return errno == ENOTSUP;
#else
    // The ACLs of other systems are not carried over.
    (void)name;
    return true;
#endif
}

std::FILE* CreateExclusive(const char* path, const char* name, const ExistingFile& existing) {
    // The kernel applies the umask (and a default ACL) to 0666, as for a plain create. A file
    // that replaces another is created open to its owner alone, with no more than the owner's
    // bits of the old file, and only opened wider once it has the old file's group and ACL:
    // created with the old bits, it could be opened in between by a group or a user the old
    // file kept out, who would then read the new contents.
    const mode_t mode = existing.keepMode ? static_cast<mode_t>(existing.mode & 0700) : 0666;
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        return nullptr;
    }
    bool ready = true;
    if (existing.keepMode) {
        // The old bits, even those the umask takes away; only the owner's where the group or
        // the ACL stayed behind, so that access can narrow but never widen.
        const unsigned kept =
            CarryAccess(fd, name, existing) ? existing.mode : existing.mode & 0700;
        ready = fchmod(fd, static_cast<mode_t>(kept)) == 0;
    }
    std::FILE* file = ready ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path);
        errno = error;
    }
    return file;
}

#endif

} // namespace

#ifdef _WIN32

bool InspectExistingFile(const char*, ExistingFile& existing) {
    // Windows keeps no permission bits to carry over; a read-only file or a directory in the
    // way makes the rename fail, which reports it.
    existing = ExistingFile{};
    return true;
}

#else

bool InspectExistingFile(const char* name, ExistingFile& existing) {
    existing = ExistingFile{};
    struct stat status;
    if (lstat(name, &status) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        return true;
    }
    // The kernel's own answer to "may this process write it", the check a plain create makes,
    // with root's privileges, ACLs and read-only mounts counted. Asked without opening the
    // file: an open for writing breaks another program's lease on it (Samba's oplocks, file
    // indexers) or fails on one, and tells everyone watching the file that it was written.
    if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
        return false;
    }
    existing.keepMode = true;
    existing.mode = static_cast<unsigned>(status.st_mode & 0777);
    existing.owner = static_cast<unsigned>(status.st_uid);
    existing.group = static_cast<unsigned>(status.st_gid);
    return true;
}

#endif

std::FILE* CreateTempFile(const char* name, const ExistingFile& existing,
                          char (&tempName)[kTempNameSize]) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int length = std::snprintf(tempName, sizeof tempName, "%s.d88cut-%016llx", name,
                                         static_cast<unsigned long long>(RandomBits()));
        if (length < 0 || length >= static_cast<int>(sizeof tempName)) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        if (std::FILE* file = CreateExclusive(tempName, name, existing)) {
            return file;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

bool ReplaceWithTempFile(const char* tempName, const char* name) {
#ifdef _WIN32
    // On Windows rename() refuses an existing target; MoveFileEx replaces it in one step. While
    // another run replaces the same name, it fails for a moment with access denied or a
    // sharing violation: it is tried again, unless what stands in the way lasts (a read-only
    // file, a directory).
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(tempName, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(name);
        const bool lasting =
            attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || lasting ||
            attempt == kRenameAttempts) {
            SetLastError(error);
            errno = ErrnoFromLastError();
            return false;
        }
        Sleep(kRenamePauseMs);
    }
#else
    // rename() replaces a link of that name itself, never what it points to.
    return std::rename(tempName, name) == 0;
#endif
}
