#include "ImageFile.h"

#include <cerrno>
#include <limits>

#ifdef _WIN32
#include "Utf16.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#ifdef _WIN32

std::FILE* OpenImageFile(const char* path) {
    // A directory does not open here; a pipe, a console or a device does, and only a disk file
    // can be positioned. The path is UTF-8, opened through the wide API: no code page stands
    // between it and the name on the disk. Converted on the stack: the reader never allocates.
    wchar_t wide[kWidePathSize];
    if (!WidePath(path, wide)) {
        return nullptr;
    }
    std::FILE* file = _wfopen(wide, L"rb");
    if (file == nullptr) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        errno = ESPIPE;
        return nullptr;
    }
    return file;
}

static std::int64_t LengthBySeeking(std::FILE* file) {
    return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
}

std::int64_t ReadImageFileUpTo(std::FILE* file, std::int64_t position, void* buffer,
                               std::size_t size) {
    if (position < 0) {
        return -1;
    }
    // ReadFile with an offset: the C runtime's seek-then-read would drop its buffer on every
    // seek and read 4 KiB for each 16-byte header.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const auto offset = static_cast<std::uint64_t>(position) + done;
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const std::size_t left = size - done;
        const DWORD wanted = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(handle, out + done, wanted, &read, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return -1;
        }
        if (read == 0) {
            break;
        }
        done += read;
    }
    return static_cast<std::int64_t>(done);
}

#else

// Images past 2 GiB are read also on 32-bit systems: the build sets _FILE_OFFSET_BITS=64 for
// every unit (cmake/LargeFiles.cmake).
static_assert(sizeof(off_t) >= 8, "a 32-bit off_t cannot reach the disks of an image past 2 GiB");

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

static std::int64_t LengthBySeeking(std::FILE* file) {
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

#endif

bool ReadImageFileAt(std::FILE* file, std::int64_t position, void* buffer, std::size_t size) {
    return ReadImageFileUpTo(file, position, buffer, size) == static_cast<std::int64_t>(size);
}

namespace {

// 1 when a byte reads at `position`, 0 at the end of the file, -1 on a read error.
int ByteAt(std::FILE* file, std::int64_t position) {
    std::uint8_t byte = 0;
    const std::int64_t read = ReadImageFileUpTo(file, position, &byte, 1);
    return read < 0 ? -1 : static_cast<int>(read);
}

} // namespace

std::int64_t GetImageFileLength(std::FILE* file) {
    // The length by seeking is a guess, confirmed by reading the bytes on either side of it: a
    // disk file's is right, but a device or a /proc file says 0 (a sysfs file 4096) whatever
    // its reads give, and the reader, which only reads, would see another file than the check.
    // Otherwise the end is searched for by halving, with single-byte reads (the bytes that read
    // are the file's first ones): some 40 reads.
    std::int64_t guess = LengthBySeeking(file);
    if (guess < 0 || guess > kEndlessFileLength) {
        guess = 0;
    }
    std::int64_t low = 0;                   // every byte before it reads
    std::int64_t high = kEndlessFileLength; // none reads at it, or it is the limit
    if (guess > 0) {
        const int before = ByteAt(file, guess - 1);
        if (before < 0) {
            return -1;
        }
        if (before == 0) {
            high = guess - 1;
        } else {
            low = guess;
        }
    }
    if (low == guess) {
        const int at = ByteAt(file, guess);
        if (at <= 0) {
            return at < 0 ? -1 : guess;
        }
        low = guess + 1;
    }
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const int at = ByteAt(file, middle);
        if (at < 0) {
            return -1;
        }
        if (at > 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}
