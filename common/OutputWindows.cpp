#include "Output.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool Output::PipeReaderGone() {
    // The C runtime calls a pipe whose reader has gone "Invalid argument": it knows no errno
    // for ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED.
    const DWORD error = GetLastError();
    return error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_BROKEN_PIPE;
}

// A descriptor is held on POSIX systems only.
void KeepStandardDescriptors() {}
