// The temporary file on Windows: CreateFileW with CREATE_NEW, and MoveFileExW, which replaces an
// existing file in one step where rename() cannot. Windows keeps no permission bits to carry
// over.
#include "TempFile.h"

#include "Utf16.h"

#include <cerrno>

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Up to about a tenth of a second for a rename that another run holds up.
constexpr int kRenameAttempts = 50;
constexpr DWORD kRenamePauseMs = 2;

int ErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// The file's identity: its volume and its index there, which every name of it shares.
bool Identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
}

} // namespace

bool IsOpenFile(const char* name, const FileIdentity& image) {
    // Opened for no access at all, so nothing of the file is read or locked; a link is
    // followed to what it names.
    const HANDLE named = CreateFileW(WideFromUtf8(name).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool same =
        Identify(named, info) &&
        FileIdentity{info.dwVolumeSerialNumber,
                     (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow} == image;
    if (named != INVALID_HANDLE_VALUE) {
        CloseHandle(named);
    }
    return same;
}

int InspectExistingFile(const char* name, ExistingFile& existing) {
    // What a plain create would refuse is refused here, before a temporary file is made: the
    // rename alone cannot be relied on, as some file systems let it replace a read-only file.
    existing = ExistingFile{};
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : ErrnoFromLastError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EISDIR;
    }
    // A link is replaced by the rename, never followed; its own read-only flag says nothing
    // of what it names.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return EACCES;
    }
    return 0;
}

// Delete sharing lets the Ctrl-C handler remove the file while this thread still writes it.
int CreateExclusive(const char* path, const char*, const ExistingFile&, std::FILE*& file) {
    const std::wstring wide = WideFromUtf8(path);
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return ErrnoFromLastError();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        return EMFILE;
    }
    file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        DeleteFileW(wide.c_str());
        return error;
    }
    return 0;
}

int ReplaceWithTempFile(const char* tempName, const char* name) {
    // While another run replaces the same name, MoveFileEx fails for a moment with access
    // denied or a sharing violation: it is tried again, unless what stands in the way lasts (a
    // read-only file, a directory).
    const std::wstring wideTemp = WideFromUtf8(tempName);
    const std::wstring wideName = WideFromUtf8(name);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(wideTemp.c_str(), wideName.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return 0;
        }
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wideName.c_str());
        const bool lasting =
            attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || lasting ||
            attempt == kRenameAttempts) {
            SetLastError(error);
            return ErrnoFromLastError();
        }
        Sleep(kRenamePauseMs);
    }
}

int RemoveTempFile(const char* tempName) {
    return DeleteFileW(WideFromUtf8(tempName).c_str()) ? 0 : ErrnoFromLastError();
}
