#include "Output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

void Output::Fail() {
    // Some C libraries leave errno at 0 for a stream error; EIO still says the write failed.
    m_error = errno != 0 ? errno : EIO;
}

void Output::Write(const char* bytes, std::size_t size) {
    if (Failed() || size == 0) {
        return;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, size, m_file) != size) {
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
