/*
 * Makes folders and enters them as the process's current directory through the wide API, and
 * stamps written files with their time. EnterTop stores the top's full path and ReturnToTop enters
 * it again, so EnterTop must succeed first. System error codes become errno values in ErrnoOf.
 */
#include "Folder.h"
#include "WriteFile.h"

#include "Utf16.h"

#include <windows.h>

#include <cerrno>
#include <io.h>
#include <string>

namespace {

// Absolute, so it holds from whatever folder was entered since; while empty, ReturnToTop gives
// EBADF.
std::wstring g_top;

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

int Make(const std::wstring& name) {
    if (CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    return ErrnoOf(GetLastError());
}

int Enter(const std::wstring& name) {
    return SetCurrentDirectoryW(name.c_str()) ? 0 : ErrnoOf(GetLastError());
}

} // namespace

int EnterTop(const char* dir) {
    const std::wstring name = WideFromUtf8(dir);
    int error = Make(name);
    if (error == 0) {
        error = Enter(name);
    }
    if (error != 0) {
        return error;
    }
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, path);
    // When the buffer is too small the call returns the size it needs, so such a length means no
    // path was stored.
    if (length == 0 || length >= MAX_PATH * 4) {
        return ENAMETOOLONG;
    }
    g_top.assign(path, length);
    return 0;
}

int ReturnToTop() {
    return g_top.empty() ? EBADF : Enter(g_top);
}

int EnterFolder(const char* name) {
    const std::wstring wide = WideFromUtf8(name);
    int error = Make(wide);
    if (error != 0) {
        return error;
    }
    // A junction or a symbolic link planted at the name is not entered.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ErrnoOf(GetLastError());
    }
    // Tested before the directory bit: a junction carries both and would pass as a folder.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return ELOOP;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return ENOTDIR;
    }
    return Enter(wide);
}

int SetStreamTime(std::FILE* file, std::int64_t time) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    // FILETIME counts 100 ns from 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(time + 11644473600LL) * 10000000u;
    // Time 0 (the start of 1970) gives 116444736000000000 ticks, split here into two 32-bit
    // halves.
    FILETIME when;
    when.dwLowDateTime = static_cast<DWORD>(ticks);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The null leaves the creation time as it is.
    return SetFileTime(handle, nullptr, &when, &when) ? 0 : ErrnoOf(GetLastError());
}
