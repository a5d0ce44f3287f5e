/*
 * Checks the folder by its path and keeps only that path, so a relative one needs the same current
 * directory on entry.
 */
#include "OutputDirectory.h"

#include "Utf16.h"

#include <direct.h>
#include <sys/stat.h>

#include <cerrno>

int OpenOutputDirectory(const char* path, OutputDirectory& directory) {
    struct _stat64 status {};
    if (_wstat64(WideFromUtf8(path).c_str(), &status) != 0) {
        return errno;
    }
    // _wstat64 succeeds for a plain file too.
    if ((status.st_mode & _S_IFDIR) == 0) {
        return ENOTDIR;
    }
    directory.path = path;
    return 0;
}

int EnterOutputDirectory(OutputDirectory& directory) {
    return _wchdir(WideFromUtf8(directory.path.c_str()).c_str()) == 0 ? 0 : errno;
}
