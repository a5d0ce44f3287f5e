#include "ImageFile.h"

#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Reads are copies from a read-only view of the file, not ReadFile calls: a walk that meets each
// header in another block makes a read a header, and under wine every ReadFile is a round trip
// to wineserver. A view shows the file as it is now, as ReadFile does, so an image rewritten in
// place is still read afresh wherever the reader forgets its blocks. At most this much of the
// file is in view at a time, moved as the reads move: a 32-bit process has address space to
// spare for it, and every image up to this size is mapped once.
constexpr std::uint64_t kViewSize = std::uint64_t{64} << 20;
// Where a view may start: Windows' allocation granularity, 64 KiB on every version.
constexpr std::uint64_t kViewAlignment = std::uint64_t{64} << 10;

// The one mapping, of the file read last, in this file's globals (the programs read one image at
// a time, on one thread). The mapping keeps that file open, and Windows then refuses to cut it
// short, so every byte in view is one the file holds; it is let go when the next image is opened
// (a file closed since may have left its handle's value to the next one) or with the process.
struct FileView {
    HANDLE file = nullptr;          // the handle it was made for; null: none
    HANDLE mapping = nullptr;       // null: the file is not mapped (empty, or mapping failed)
    std::uint64_t mappedLength = 0; // the file's length when mapped, the mapping's size
    const char* view = nullptr;     // bytes viewStart to viewStart + viewLength of the file
    std::uint64_t viewStart = 0;
    std::uint64_t viewLength = 0;
};
FileView g_view;

void DropView() {
    if (g_view.view != nullptr) {
        UnmapViewOfFile(g_view.view);
    }
    if (g_view.mapping != nullptr) {
        CloseHandle(g_view.mapping);
    }
    g_view = FileView{};
}

// A page of the view whose bytes the file no longer holds faults when it is touched: under wine a
// Linux process can cut the file short between the length's check and the copy, which Windows
// itself refuses for a mapped file. The copy out of the view is therefore guarded: a fault inside
// the view while it runs ends it, the copy reports nothing copied and ReadFile, which finds the
// file's end, reads instead. One copy runs at a time (the programs read on one thread).
#if defined(_MSC_VER)
// Copies `size` bytes of the view at `from`; false when a page of it faulted.
bool GuardedCopy(char* out, const char* from, std::size_t size) {
    __try {
        std::memcpy(out, from, size);
        return true;
    } __except (GetExceptionCode() == EXCEPTION_IN_PAGE_ERROR ||
                        GetExceptionCode() == EXCEPTION_ACCESS_VIOLATION
                    ? EXCEPTION_EXECUTE_HANDLER
                    : EXCEPTION_CONTINUE_SEARCH) {
        return false;
    }
}
#else
// GCC has no __try: a vectored handler ends a copy that faults inside the view.
void* g_resume[5];           // __builtin_setjmp's buffer: where a faulting copy resumes
volatile LONG g_copying = 0; // 1 while GuardedCopy copies out of the view

LONG CALLBACK OnViewFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (g_copying == 0 ||
        (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record.NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto address = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
    const auto start = reinterpret_cast<std::uintptr_t>(g_view.view);
    if (address < start || address - start >= g_view.viewLength) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    g_copying = 0;
    __builtin_longjmp(g_resume, 1);
}

// Copies `size` bytes of the view at `from`; false when a page of it faulted.
__attribute__((noinline)) bool GuardedCopy(char* out, const char* from, std::size_t size) {
    static PVOID const handler = AddVectoredExceptionHandler(1, OnViewFault);
    if (handler == nullptr) {
        return false; // without the guard, ReadFile reads
    }
    if (__builtin_setjmp(g_resume) != 0) {
        return false;
    }
    g_copying = 1;
    std::memcpy(out, from, size);
    g_copying = 0;
    return true;
}
#endif

// Copies the bytes at `position` that lie in the mapping into `out`, the first up to `size` of
// them, and returns their count: 0 when the file cannot be mapped or they do not fit in one view,
// and ReadFile reads them. Bytes past the mapping (the file grew since) are ReadFile's too.
std::size_t CopyFromView(HANDLE handle, std::uint64_t position, char* out, std::size_t size) {
    if (g_view.file != handle) {
        DropView();
        g_view.file = handle;
        // The length the mapping is made with: if the file is shorter by then, a read-only
        // mapping fails rather than show bytes the file does not hold. An empty file cannot be
        // mapped; a device or a file past the address space fails here or at the view.
        LARGE_INTEGER length;
        if (GetFileSizeEx(handle, &length) && length.QuadPart > 0) {
            const auto bytes = static_cast<std::uint64_t>(length.QuadPart);
            g_view.mapping =
                CreateFileMappingW(handle, nullptr, PAGE_READONLY, static_cast<DWORD>(bytes >> 32),
                                   static_cast<DWORD>(bytes), nullptr);
            g_view.mappedLength = g_view.mapping != nullptr ? bytes : 0;
        }
    }
    if (position >= g_view.mappedLength || size == 0) {
        return 0;
    }
    // Under wine a Linux process can still cut the file short, and the view's pages past its new
    // end then fault: bytes past the file's length now are left to ReadFile, which finds the end.
    LARGE_INTEGER now;
    if (!GetFileSizeEx(handle, &now) || static_cast<std::uint64_t>(now.QuadPart) <= position) {
        return 0;
    }
    const std::uint64_t held =
        std::min(g_view.mappedLength, static_cast<std::uint64_t>(now.QuadPart));
    const std::uint64_t wanted = std::min<std::uint64_t>(size, held - position);
    if (position < g_view.viewStart || position + wanted > g_view.viewStart + g_view.viewLength) {
        // The view ends at the mapping's end where it can, so that a file of up to kViewSize
        // is in one view whatever the reads' order.
        const std::uint64_t last = g_view.mappedLength > kViewSize
                                       ? (g_view.mappedLength - kViewSize + kViewAlignment - 1) /
                                             kViewAlignment * kViewAlignment
                                       : 0;
        const std::uint64_t start = std::min(position, last) / kViewAlignment * kViewAlignment;
        const std::uint64_t length = std::min(kViewSize, g_view.mappedLength - start);
        if (position + wanted > start + length) {
            return 0; // larger than a view
        }
        if (g_view.view != nullptr) {
            UnmapViewOfFile(g_view.view);
            g_view.view = nullptr;
        }
        g_view.view = static_cast<const char*>(
            MapViewOfFile(g_view.mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                          static_cast<DWORD>(start), static_cast<SIZE_T>(length)));
        if (g_view.view == nullptr) {
            return 0;
        }
        g_view.viewStart = start;
        g_view.viewLength = length;
    }
    return GuardedCopy(out, g_view.view + (position - g_view.viewStart),
                       static_cast<std::size_t>(wanted))
               ? static_cast<std::size_t>(wanted)
               : 0;
}

} // namespace

void CloseImageFile(std::FILE* file) {
    if (g_view.file == reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) {
        DropView();
    }
    std::fclose(file);
}

std::FILE* OpenImageFile(const char* path) {
    DropView();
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

// A named pipe opens as a file does; one that cannot be positioned is refused and opened again
// as a stream.
bool IsStreamPath(const char*) {
    return false;
}

std::FILE* OpenImageStream(const char* path) {
    if (path == nullptr) {
        // Standard input is opened in text mode, which would turn CR LF into LF.
        return _setmode(_fileno(stdin), _O_BINARY) < 0 ? nullptr : stdin;
    }
    wchar_t wide[kWidePathSize];
    return WidePath(path, wide) ? _wfopen(wide, L"rb") : nullptr;
}

std::int64_t LengthBySeeking(std::FILE* file) {
    return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
}

std::int64_t ReadImageFileUpTo(std::FILE* file, std::int64_t position, void* buffer,
                               std::size_t size) {
    if (position < 0) {
        return -1;
    }
    // Where the view cannot serve, ReadFile with an offset: the C runtime's seek-then-read would
    // drop its buffer on every seek and read 4 KiB for each 16-byte header.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    auto* out = static_cast<char*>(buffer);
    std::size_t done = CopyFromView(handle, static_cast<std::uint64_t>(position), out, size);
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

bool ReadImageFileRecord(std::FILE* file, std::int64_t position, void* header,
                         std::size_t headerSize, void* data, std::size_t dataSize) {
    // Windows has no read into two buffers for a file opened as this one is: the header is read
    // again after the data, and a record whose header changed meanwhile is not taken.
    char again[32];
    return headerSize <= sizeof again && ReadImageFileAt(file, position, header, headerSize) &&
           ReadImageFileAt(file, position + static_cast<std::int64_t>(headerSize), data,
                           dataSize) &&
           ReadImageFileAt(file, position, again, headerSize) &&
           std::memcmp(again, header, headerSize) == 0;
}

bool IdentifyImageFile(std::FILE* file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (file == nullptr || !GetFileInformationByHandle(
                               reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &info)) {
        return false;
    }
    identity = FileIdentity{info.dwVolumeSerialNumber,
                            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}
