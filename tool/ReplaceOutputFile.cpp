/*
 * Moves a file onto its final name, leaving the reason for a failure in errno on either platform.
 */
#include "ReplaceOutputFile.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

bool ReplaceOutputFile(const char* from, const char* to) {
#ifdef _WIN32
    // On Windows rename() refuses an existing target; MoveFileEx replaces it in one step.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // MoveFileExA reports through GetLastError, not errno, so its codes are translated; any code
    // not listed becomes EIO.
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    default:
        errno = EIO;
        break;
    }
    return false;
#else
    // POSIX rename() replaces an existing target itself and sets errno.
    return std::rename(from, to) == 0;
#endif
}
