/*
 * Writes text to a Windows console as UTF-16 through WriteConsoleW, so that the console's code
 * page plays no part. UTF-8 and Shift_JIS text are each converted first, then share WriteLines for
 * line ends and WriteWide for the pieces. UTF-8 may arrive cut inside a character, and the cut-off
 * bytes wait per stream for the next call; Shift_JIS must arrive in whole characters. A failed
 * write returns false with errno set. On other systems no stream is a console and both writers
 * fail.
 */
#include "WinConsole.h"

#include <cerrno>

#ifdef _WIN32

#include "Utf16.h"

#include <algorithm>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

namespace {

// A stream without a descriptor gives an invalid handle, on which GetConsoleMode fails, so
// IsConsole answers false for it.
HANDLE HandleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The bytes of a UTF-8 sequence that the end of the last call cut off, for the standard
// output and the standard error.
struct Pending {
    std::FILE* stream;
    std::string bytes;
};
Pending g_pending[] = {{stdout, {}}, {stderr, {}}};

std::string* PendingFor(std::FILE* stream) {
    for (Pending& pending : g_pending) {
        if (pending.stream == stream) {
            return &pending.bytes;
        }
    }
    // Any other stream has no place to keep cut-off bytes; its text is converted at once, each
    // byte of a cut sequence as U+FFFD.
    return nullptr;
}

// Where `text` ends with a UTF-8 sequence's first bytes: the length before them.
std::size_t CompleteLength(const std::string& text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte: its lead is further back
        }
        // The lead byte tells the length: a final E3 81 needs 3 bytes and has 2, so both are left
        // out of the result.
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

// Large writes in pieces that a console takes in one call, never splitting a surrogate pair.
constexpr std::size_t kPieceUnits = 4096;

bool WriteWide(HANDLE console, const std::wstring& text) {
    for (std::size_t done = 0; done < text.size();) {
        std::size_t count = std::min(kPieceUnits, text.size() - done);
        // A high surrogate at the end of a piece moves to the next one, making this piece 4095
        // units instead of 4096. The test for count > 1 keeps a piece from becoming empty.
        if (count > 1 && done + count < text.size() && text[done + count - 1] >= 0xD800 &&
            text[done + count - 1] <= 0xDBFF) {
            --count;
        }
        DWORD written = 0;
        // Zero units written counts as a failure, since the loop would otherwise repeat the same
        // piece forever.
        if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        // Advances by what the console took, which may be less than was asked for.
        done += written;
    }
    return true;
}

// Writes UTF-16 `units` with each line feed as CR LF.
template <typename Units>
bool WriteLines(std::FILE* stream, const Units& units) {
    std::wstring wide;
    wide.reserve(units.size());
    for (const auto unit : units) {
        // WriteConsoleW bypasses the C runtime, whose text mode would otherwise add the CR.
        if (unit == L'\n') {
            wide += L'\r';
        }
        wide += static_cast<wchar_t>(unit);
    }
    return WriteWide(HandleOf(stream), wide);
}

} // namespace

bool IsConsole(std::FILE* stream) {
    DWORD mode = 0;
    // The call succeeds for console handles only; a pipe or a file makes it fail.
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool WriteConsoleUtf8(std::FILE* stream, const char* text, std::size_t size) {
    std::string* pending = PendingFor(stream);
    std::string bytes = pending != nullptr ? *pending : std::string();
    bytes.append(text, size);
    const std::size_t complete = pending != nullptr ? CompleteLength(bytes) : bytes.size();
    if (pending != nullptr) {
        // The tail must be saved before the resize below drops it.
        pending->assign(bytes, complete, std::string::npos);
    }
    bytes.resize(complete);
    // When the call brought only part of a character the text is empty here; nothing is written
    // and the result is true.
    return WriteLines(stream, Utf8ToUtf16(bytes.data(), bytes.size()));
}

bool WriteConsoleShiftJis(std::FILE* stream, const char* text, std::size_t size) {
    // MultiByteToWideChar refuses a length of 0, which would look like a conversion error below.
    if (size == 0) {
        return true;
    }
    constexpr UINT kShiftJis = 932;
    const int length = static_cast<int>(size);
    // The first call has no buffer and only returns the number of units needed; the second fills a
    // string of that size.
    const int units = MultiByteToWideChar(kShiftJis, 0, text, length, nullptr, 0);
    if (units <= 0) {
        errno = EILSEQ;
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(kShiftJis, 0, text, length, &wide[0], units);
    return WriteLines(stream, wide);
}

#else

bool IsConsole(std::FILE*) {
    return false;
}

bool WriteConsoleUtf8(std::FILE*, const char*, std::size_t) {
    // IsConsole is false here for every stream, so a caller that asks it first does not get this
    // far.
    errno = ENOTTY;
    return false;
}

bool WriteConsoleShiftJis(std::FILE*, const char*, std::size_t) {
    errno = ENOTTY;
    return false;
}

#endif
