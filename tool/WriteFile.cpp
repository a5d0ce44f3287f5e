#include "WriteFile.h"

#include "Cut.h"
#include "Interrupts.h"
#include "TempFile.h"

#include <cerrno>

namespace {

// Removes the temporary file after a failure; an interrupt then has nothing left to remove.
void DiscardTempFile(const char* tempName) {
    HoldInterrupts();
    RemoveTempFile(tempName);
    SetPendingTempFile(nullptr);
    ReleaseInterrupts();
}

// Writes `size` bytes to g_outFile (and its time) and closes it; false, with the first failure's
// errno in `error`, unless every byte reached the file. Buffered data often only fails to reach
// the disk when it is flushed. That is asked before closing: some C runtimes (Windows') drop a
// failed flush's result in fclose, and a full disk would then pass in silence, replacing the old
// file with a truncated one.
bool WriteAndClose(const std::uint8_t* data, std::size_t size, const std::int64_t* time,
                   int& error) {
    errno = 0;
    bool written = std::fwrite(data, 1, size, g_outFile) == size && std::fflush(g_outFile) == 0 &&
                   std::ferror(g_outFile) == 0;
    error = errno;
    if (written && time != nullptr) {
        error = SetStreamTime(g_outFile, *time);
        written = error == 0;
    }
    errno = 0;
    const bool closed = std::fclose(g_outFile) == 0;
    g_outFile = nullptr;
    if (written) {
        error = errno;
    }
    return written && closed;
}

} // namespace

int WriteReplacing(const char* name, const std::uint8_t* data, std::size_t size,
                   const std::int64_t* time, WriteStep& failed) {
    failed = WriteStep::Create;
    // What a plain create would refuse is refused here too, before any file is made: a file
    // the user may not write stays, even though the directory would allow replacing it.
    ExistingFile existing;
    int error = InspectExistingFile(name, existing);
    if (error != 0) {
        return error;
    }
    char tempName[kTempNameSize];
    HoldInterrupts();
    error = CreateTempFile(name, existing, tempName, g_outFile);
    if (error == 0) {
        SetPendingTempFile(tempName);
    }
    ReleaseInterrupts();
    if (error != 0) {
        return error;
    }
    if (!WriteAndClose(data, size, time, error)) {
        DiscardTempFile(tempName);
        failed = WriteStep::Write;
        return error;
    }
    // A link named `name` is replaced, never followed.
    HoldInterrupts();
    error = ReplaceWithTempFile(tempName, name);
    if (error != 0) {
        RemoveTempFile(tempName);
    }
    SetPendingTempFile(nullptr);
    ReleaseInterrupts();
    return error;
}
