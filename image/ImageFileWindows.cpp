#include "ImageFile.h"

#include "Utf16.h"

#include <cerrno>

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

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

std::int64_t LengthBySeeking(std::FILE* file) {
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
