#include "Output.h"

#include "WinConsole.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

Output::Output(std::FILE* file) : m_file(file), m_error(0), m_console(IsConsole(file)) {}

void Output::Fail() {
    // Some C libraries leave errno at 0 for a stream error; EIO still says the write failed.
    m_error = errno != 0 ? errno : EIO;
}

void Output::Write(const char* bytes, std::size_t size) {
    if (Failed() || size == 0) {
        return;
    }
    errno = 0;
    // The UTF-8 text reads right on a Windows console under any code page; redirected, the
    // bytes are written as they are.
    const bool written = m_console ? WriteConsoleUtf8(m_file, bytes, size)
                                   : std::fwrite(bytes, 1, size, m_file) == size;
    if (!written) {
        Fail();
    }
}

void Output::Put(const char* text) {
    Write(text, std::strlen(text));
}

void Output::Put(char ch) {
    Write(&ch, 1);
}

void Output::Printf(const char* format, ...) {
    if (Failed()) {
        return;
    }
    std::va_list args;
    va_start(args, format);
    if (m_console) {
        std::va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(nullptr, 0, format, args);
        std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        va_end(again);
        va_end(args);
        Write(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
        return;
    }
    errno = 0;
    const int written = std::vfprintf(m_file, format, args);
    va_end(args);
    if (written < 0) {
        Fail();
    }
}

bool Output::Finish() {
    if (Failed()) {
        return false;
    }
    errno = 0;
    if (std::fflush(m_file) != 0 || std::ferror(m_file) != 0) {
        Fail();
        return false;
    }
    return true;
}
