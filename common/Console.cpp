#include "Console.h"

#ifdef _WIN32

// A console is handed text as UTF-16 with WriteConsoleW (GetConsoleMode succeeds on its handle):
// the C runtime would write each byte as a character of the console's code page (437 on most
// machines), so Japanese would read right under no code page but 932, and UTF-8 under none.
// WriteConsoleW takes any character, so a console always wants UTF-8 from the programs.

#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

namespace {

HANDLE HandleOf(std::FILE* file) {
    const int fd = _fileno(file);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The first bytes of a UTF-8 sequence that the end of the last write cut off, for the standard
// output and the standard error.
struct Pending {
    std::FILE* file;
    std::string bytes;
};
Pending g_pending[] = {{stdout, {}}, {stderr, {}}};

std::string* PendingFor(std::FILE* file) {
    for (Pending& pending : g_pending) {
        if (pending.file == file) {
            return &pending.bytes;
        }
    }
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

bool ConsoleWantsUtf8(std::FILE* file) {
    return IsConsole(file);
}

bool WriteUtf8ToConsole(std::FILE* file, const char* bytes, std::size_t size) {
    std::string* pending = PendingFor(file);
    std::string text = pending != nullptr ? *pending : std::string();
    text.append(bytes, size);
    const std::size_t complete = pending != nullptr ? CompleteLength(text) : text.size();
    if (pending != nullptr) {
        pending->assign(text, complete, std::string::npos);
    }
    text.resize(complete);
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

#else

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// The user's locale is looked at once and the program's own is put back at once, so that
// nothing else the programs do (number formats, strerror's texts) changes with it.
bool LocaleIsUtf8() {
    static const bool utf8 = [] {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current != nullptr ? current : "C";
        bool yes = false;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            const char* codeset = nl_langinfo(CODESET);
            yes = codeset != nullptr &&
                  (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
        }
        std::setlocale(LC_CTYPE, saved.c_str());
        return yes;
    }();
    return utf8;
}

} // namespace

bool IsConsole(std::FILE* file) {
    const int fd = fileno(file);
    return fd >= 0 && isatty(fd) == 1;
}

bool ConsoleWantsUtf8(std::FILE* file) {
    return IsConsole(file) && LocaleIsUtf8();
}

bool WriteUtf8ToConsole(std::FILE* file, const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file) == size;
}

#endif
