#include "Console.h"

#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

// A console is handed text as UTF-16 with WriteConsoleW (GetConsoleMode succeeds on its handle):
// the C runtime would write each byte as a character of the console's code page (437 on most
// machines), so Japanese would read right under no code page but 932, and UTF-8 under none.
// WriteConsoleW takes any character, so a console always wants UTF-8 from the programs.

namespace {

HANDLE HandleOf(std::FILE* file) {
    const int fd = _fileno(file);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Large writes in pieces that a console takes in one call, never splitting a surrogate pair.
constexpr std::size_t kPieceUnits = 4096;

bool WriteWide(HANDLE console, const std::wstring& text) {
    for (std::size_t done = 0; done < text.size();) {
        std::size_t count = std::min(kPieceUnits, text.size() - done);
        if (count > 1 && done + count < text.size() && text[done + count - 1] >= 0xD800 &&
            text[done + count - 1] <= 0xDBFF) {
            --count;
        }
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

bool IsConsole(std::FILE* file) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(file), &mode) != 0;
}

ConsoleCharset ConsoleCharsetOf(std::FILE* file) {
    return IsConsole(file) ? ConsoleCharset::Utf8 : ConsoleCharset::None;
}

bool WriteToConsole(std::FILE* file, const std::string& text) {
    // Each line feed as CR LF, as the C runtime's text mode writes it.
    std::wstring wide;
    for (const char16_t unit : Utf8ToUtf16(text.data(), text.size())) {
        if (unit == u'\n') {
            wide += L'\r';
        }
        wide += static_cast<wchar_t>(unit);
    }
    return WriteWide(HandleOf(file), wide);
}
