#include "Output.h"

#include "Console.h"
#include "Reason.h"
#include "ShiftJis.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

void Output::Fail() {
    // Some C libraries leave errno at 0 for a stream error; EIO still says the write failed.
    m_error = errno != 0 ? errno : EIO;
#ifdef _WIN32
    // The C runtime calls a pipe whose reader has gone "Invalid argument": it knows no errno
    // for ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED.
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_BROKEN_PIPE) {
        m_error = EPIPE;
    }
#endif
}

bool Output::IsConsole() const {
    return ::IsConsole(m_file);
}

bool Output::WantsUtf8() {
    if (m_wantsUtf8 < 0) {
        m_wantsUtf8 = ConsoleWantsUtf8(m_file) ? 1 : 0;
    }
    return m_wantsUtf8 == 1;
}

void Output::Write(const char* bytes, std::size_t size) {
    if (Failed() || size == 0) {
        return;
    }
    errno = 0;
    const bool written = WantsUtf8() ? WriteUtf8ToConsole(m_file, bytes, size)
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

void Output::PutShiftJis(const char* text) {
    if (!WantsUtf8()) {
        Put(text);
        return;
    }
    const std::string utf8 =
        ShiftJisToUtf8(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    Write(utf8.data(), utf8.size());
}

void Output::Printf(const char* format, ...) {
    if (Failed()) {
        return;
    }
    // Formatted first, then written as any other text, so that a console gets it by one path.
    char small[256];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        errno = EINVAL;
        Fail();
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof small) {
        va_end(again);
        Write(small, size);
        return;
    }
    std::string large(size + 1, '\0');
    std::vsnprintf(&large[0], large.size(), format, again);
    va_end(again);
    Write(large.data(), size);
}

void Output::Flush() {
    if (Failed()) {
        return;
    }
    errno = 0;
    if (std::fflush(m_file) != 0) {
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

Output& StandardOutput() {
    static Output out(stdout);
    return out;
}

Output& StandardError() {
    static Output err([] {
#ifdef _WIN32
        // Windows' C runtime buffers a redirected standard error in full on its first fwrite:
        // a report would reach a file shared with standard output after the lines written
        // later. Unbuffered, as the C standard has it.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
#endif
        return stderr;
    }());
    return err;
}

void KeepStandardDescriptors() {
#ifndef _WIN32
    // Opened in order, each open takes the lowest free number: the one that is missing. Held
    // by the root directory, read only: writes to it fail as to a closed descriptor, and a
    // path that names it (/dev/stdin after `<&-`) opens as a directory, never as an empty file
    // that would read as an empty image.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = open("/", O_RDONLY | O_DIRECTORY);
            if (held >= 0 && held != fd) {
                close(held);
            }
        }
    }
#endif
}

bool FinishStandardOutput(const char* program, ClosedPipe closedPipe) {
    Output& out = StandardOutput();
    if (out.Finish()) {
        return true;
    }
    if (out.Error() != EPIPE || closedPipe == ClosedPipe::Report) {
        StandardError().Printf("%s: cannot write standard output: %s\n", program,
                               Reason(out.Error()));
    }
    return false;
}
