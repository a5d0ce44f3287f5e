#include "ImageFile.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Images past 2 GiB are read also on 32-bit systems: the build sets _FILE_OFFSET_BITS=64 for
// every unit (cmake/LargeFiles.cmake).
static_assert(sizeof(off_t) >= 8, "a 32-bit off_t cannot reach the disks of an image past 2 GiB");

void CloseImageFile(std::FILE* file) {
    std::fclose(file);
}

std::FILE* OpenImageFile(const char* path) {
    // Non-blocking, so that a FIFO nobody writes to is refused instead of hanging the run.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // On Linux a directory opens and its reads fail only later; a pipe's reads work, but the
    // reader's seeks do not. Both are refused here, before a byte is read.
    struct stat status;
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (lseek(fd, 0, SEEK_SET) < 0) {
        error = errno;
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = errno;
        }
    }
    if (error == 0) {
        if (std::FILE* file = fdopen(fd, "rb")) {
            return file;
        }
        error = errno;
    }
    close(fd);
    errno = error;
    return nullptr;
}

bool IsStreamPath(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

std::FILE* OpenImageStream(const char* path) {
    return path == nullptr ? stdin : std::fopen(path, "rb");
}

std::int64_t LengthBySeeking(std::FILE* file) {
    return fseeko(file, 0, SEEK_END) == 0 ? static_cast<std::int64_t>(ftello(file)) : -1;
}

std::int64_t ReadImageFileUpTo(std::FILE* file, std::int64_t position, void* buffer,
                               std::size_t size) {
    if (position < 0 || position > std::numeric_limits<off_t>::max()) {
        return -1;
    }
    const int fd = fileno(file);
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const auto offset = static_cast<std::int64_t>(position) + static_cast<std::int64_t>(done);
        if (offset > std::numeric_limits<off_t>::max()) {
            break; // beyond any file this system can hold
        }
        const ssize_t read = pread(fd, out + done, size - done, static_cast<off_t>(offset));
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (read == 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    return static_cast<std::int64_t>(done);
}

bool ReadImageFileRecord(std::FILE* file, std::int64_t position, void* header,
                         std::size_t headerSize, void* data, std::size_t dataSize) {
    const std::size_t size = headerSize + dataSize;
    if (position < 0 || position > std::numeric_limits<off_t>::max() - static_cast<off_t>(size)) {
        return false;
    }
    iovec parts[2] = {{header, headerSize}, {data, dataSize}};
    ssize_t read = 0;
    do {
        read = preadv(fileno(file), parts, 2, static_cast<off_t>(position));
    } while (read < 0 && errno == EINTR);
    if (read < 0 || static_cast<std::size_t>(read) == size) {
        return read >= 0;
    }
    // A short read in the middle of a file (a signal, a file system that reads in pieces): the
    // rest is read where it failed to land, and the header read again after it must be the
    // one read first, or the record changed meanwhile.
    const auto done = static_cast<std::size_t>(read);
    if (done < headerSize ||
        ReadImageFileUpTo(file, position + static_cast<std::int64_t>(done),
                          static_cast<char*>(data) + (done - headerSize),
                          size - done) != static_cast<std::int64_t>(size - done)) {
        return false;
    }
    unsigned char again[32];
    return headerSize <= sizeof again && ReadImageFileAt(file, position, again, headerSize) &&
           std::memcmp(again, header, headerSize) == 0;
}

bool IdentifyImageFile(std::FILE* file, FileIdentity& identity) {
    struct stat status;
    if (file == nullptr || fstat(fileno(file), &status) != 0) {
        return false;
    }
    identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                            static_cast<std::uint64_t>(status.st_ino)};
    return true;
}
