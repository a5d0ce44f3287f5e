#include "CutFile.h"

#include "Globals.h"
#include "Interrupts.h"
#include "Messages.h"
#include "Output.h"
#include "Reason.h"
#include "TempFile.h"

#include <cerrno>
#include <cstdio>

namespace {

// Removes the temporary file after a failure; an interrupt then has nothing left to remove.
void DiscardTempFile(const char* tempName) {
    HoldInterrupts();
    RemoveTempFile(tempName);
    SetPendingTempFile(nullptr);
    ReleaseInterrupts();
}

// Writes the bytes into a temporary file beside `name` and renames it over `name` only once
// everything was written and closed. A full disk, a file-size limit or an interrupt then leaves
// no truncated file behind, and a file of that name stays as it was until the new one is whole.
bool WriteWholeFile(const char* name, const std::uint8_t* data, std::int32_t length) {
    // What a plain create would refuse is refused here too, before any file is made: a file
    // the user may not write stays, even though the directory would allow replacing it.
    ExistingFile existing;
    errno = 0;
    if (!InspectExistingFile(name, existing)) {
        StandardError().Printf(kCreateFailedFormat, name, Reason(errno));
        return false;
    }

    char tempName[kTempNameSize];
    HoldInterrupts();
    errno = 0;
    g_outFile = CreateTempFile(name, existing, tempName);
    const int createError = errno;
    if (g_outFile != nullptr) {
        SetPendingTempFile(tempName);
    }
    ReleaseInterrupts();
    if (g_outFile == nullptr) {
        StandardError().Printf(kCreateFailedFormat, name, Reason(createError));
        return false;
    }

    const auto wanted = static_cast<std::size_t>(length);
    errno = 0;
    // Buffered data often only fails to reach the disk when it is flushed. That is asked
    // before closing: some C runtimes (Windows') drop a failed flush's result in fclose, and a
    // full disk would then pass in silence, replacing the old file with a truncated one.
    const bool written = std::fwrite(data, 1, wanted, g_outFile) == wanted &&
                         std::fflush(g_outFile) == 0 && std::ferror(g_outFile) == 0;
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(g_outFile) == 0;
    const int error = written ? errno : writeError;
    g_outFile = nullptr;
    if (!written || !closed) {
        DiscardTempFile(tempName);
        StandardError().Printf(kWriteFailedFormat, name, Reason(error));
        return false;
    }

    // A link named `name` is replaced, never followed.
    HoldInterrupts();
    errno = 0;
    const bool replaced = ReplaceWithTempFile(tempName, name);
    const int replaceError = errno;
    if (!replaced) {
        RemoveTempFile(tempName);
    }
    SetPendingTempFile(nullptr);
    ReleaseInterrupts();
    if (!replaced) {
        StandardError().Printf(kCreateFailedFormat, name, Reason(replaceError));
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
    char progress[sizeof kProgressFormat + kTempNameSize];
    std::snprintf(progress, sizeof progress, kProgressFormat, name);
    StandardOutput().Put(progress);
    // The progress line reaches the console before any report about this file, even when both
    // streams go to one redirected file.
    StandardOutput().Flush();

    // A run that broke off in the middle: the rest of the buffer holds bytes of earlier reads,
    // which must never end up in a file.
    if (delivered < wanted) {
        StandardError().Printf(kShortRunFormat, name, static_cast<long>(delivered),
                               static_cast<long>(wanted));
        return false;
    }
    return WriteWholeFile(name, g_buffer + skip, length);
}
