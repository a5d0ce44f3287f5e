#include "CutFile.h"

#include "Globals.h"
#include "Messages.h"
#include "ReplaceOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Beside the output, so that the final rename stays within one directory and one file system.
constexpr char kTempSuffix[] = ".d88cut-tmp";

const char* Reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

// Writes the bytes into a temporary file and renames it over `name` only once everything was
// written and closed. A full disk or a file-size limit then leaves no truncated file behind.
bool WriteWholeFile(const char* name, const std::uint8_t* data, std::int32_t length) {
    char tempName[FILENAME_MAX];
    const int nameLength = std::snprintf(tempName, sizeof tempName, "%s%s", name, kTempSuffix);
    if (nameLength < 0 || static_cast<std::size_t>(nameLength) >= sizeof tempName) {
        std::fprintf(stderr, kCreateFailedFormat, name, std::strerror(ENAMETOOLONG));
        return false;
    }

    errno = 0;
    g_outFile = std::fopen(tempName, "wb");
    if (g_outFile == nullptr) {
        std::fprintf(stderr, kCreateFailedFormat, name, Reason(errno));
        return false;
    }
    const auto wanted = static_cast<std::size_t>(length);
    errno = 0;
    const bool written = std::fwrite(data, 1, wanted, g_outFile) == wanted;
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(g_outFile) == 0;
    // Buffered data often only fails to reach the disk when the stream is closed.
    const int error = written ? errno : writeError;
    g_outFile = nullptr;
    if (!written || !closed) {
        std::remove(tempName);
        std::fprintf(stderr, kWriteFailedFormat, name, Reason(error));
        return false;
    }

    errno = 0;
    if (!ReplaceOutputFile(tempName, name)) {
        const int replaceError = errno;
        std::remove(tempName);
        std::fprintf(stderr, kCreateFailedFormat, name, Reason(replaceError));
        return false;
    }
    return true;
}

} // namespace

bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
             std::int32_t n, std::int32_t skip, std::int32_t length) {
    // The run must fit the work buffer; the sum is formed only once both parts are known to be
    // in range, so it cannot overflow.
    if (skip < 0 || length < 0 || skip > kBufferSize - length) {
        return false;
    }
    const std::int32_t wanted = skip + length;
    const std::int32_t delivered = g_image.ReadSectors(track, c, h, r, n, g_buffer, wanted);
    if (delivered == 0) {
        return false;
    }
    std::printf(kProgressFormat, name);
    // The progress line reaches the console before any report about this file, even when both
    // streams go to one redirected file.
    std::fflush(stdout);

    // A run that broke off in the middle: the rest of the buffer holds bytes of earlier reads,
    // which must never end up in a file.
    if (delivered < wanted) {
        std::fprintf(stderr, kShortRunFormat, name, static_cast<long>(delivered),
                     static_cast<long>(wanted));
        return false;
    }
    return WriteWholeFile(name, g_buffer + skip, length);
}
