#include "Folder.h"
#include "WriteFile.h"

#include "Utf16.h"

#include <windows.h>

#include <cerrno>
#include <io.h>
#include <string>

namespace {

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
    // A junction or a symbolic link planted at the name is not entered. The folder is held open
    // (the link itself, were it one) without sharing its deletion while it is judged and entered,
    // so the name cannot be swapped for a link in between.
    const HANDLE held = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return ErrnoOf(GetLastError());
    }
    // The name's attributes as well as the handle's: wine opens a Unix link's target even so,
    // and shows the link only by its name.
    BY_HANDLE_FILE_INFORMATION information;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (!GetFileInformationByHandle(held, &information) || attributes == INVALID_FILE_ATTRIBUTES) {
        error = ErrnoOf(GetLastError());
    } else if (((information.dwFileAttributes | attributes) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = ELOOP;
    } else if ((information.dwFileAttributes & attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
    } else {
        error = Enter(wide);
    }
    CloseHandle(held);
    return error;
}

int SetStreamTime(std::FILE* file, std::int64_t time) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    // FILETIME counts 100 ns from 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(time + 11644473600LL) * 10000000u;
    FILETIME when;
    when.dwLowDateTime = static_cast<DWORD>(ticks);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(handle, nullptr, &when, &when) ? 0 : ErrnoOf(GetLastError());
}
