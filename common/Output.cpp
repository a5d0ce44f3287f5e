#include "Output.h"

#include "Console.h"
#include "Format.h"
#include "Reason.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

void Output::Fail() {
    // Some C libraries leave errno at 0 for a stream error; EIO still says the write failed.
    m_error = errno != 0 ? errno : EIO;
    if (PipeReaderGone()) {
        m_error = EPIPE;
    }
}

bool Output::IsConsole() const {
    return ::IsConsole(m_file);
}

ConsoleCharset Output::Charset() {
    if (!m_asked) {
        m_charset = ConsoleCharsetOf(m_file);
        m_asked = true;
    }
    return m_charset;
}

void Output::Write(const char* bytes, std::size_t size) {
    WriteText(bytes, size, TextKind::System);
}

void Output::Put(const char* text) {
    Write(text, std::strlen(text));
}

void Output::Put(char ch) {
    Write(&ch, 1);
}

void Output::PutShiftJis(const char* text) {
    WriteText(text, std::strlen(text), TextKind::ShiftJis);
}

void Output::WriteText(const char* bytes, std::size_t size, TextKind kind) {
    if (Failed() || size == 0) {
        return;
    }
    if (Charset() == ConsoleCharset::None) {
        errno = 0;
        if (std::fwrite(bytes, 1, size, m_file) != size) {
            Fail();
        }
        return;
    }
    // A console converts whole characters, and every piece written is whole ones: a line, a
    // name, a JSON string's character.
    Show(std::string(bytes, size), kind);
}

void Output::Show(const std::string& text, TextKind kind) {
    if (Failed() || text.empty()) {
        return;
    }
    errno = 0;
    if (!WriteToConsole(m_file, EscapeForConsole(text, kind, Charset()))) {
        Fail();
    }
}

void Output::Printf(const char* format, ...) {
    if (Failed()) {
        return;
    }
    // Formatted first, then written as any other text, so that a console gets it by one path.
    std::va_list args;
    va_start(args, format);
    const bool formatted = FormatV(m_formatted, format, args);
    va_end(args);
    if (!formatted) {
        errno = EINVAL;
        Fail();
        return;
    }
    Write(m_formatted.data(), m_formatted.size());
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
    static Output out([] {
        // Windows' C runtime leaves every character device unbuffered, the null device too, as
        // if it were a console; the programs write in many small pieces, and a report sent to
        // NUL took a hundred times as long as to a file. What is no console is buffered as a
        // file is, everywhere.
        if (!IsConsole(stdout)) {
            std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
        }
        return stdout;
    }());
    return out;
}

Output& StandardError() {
    static Output err([] {
        // Windows' C runtime buffers a redirected standard error in full on its first fwrite:
        // a report would reach a file shared with standard output after the lines written
        // later. Unbuffered everywhere, as POSIX systems have it already.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        return stderr;
    }());
    return err;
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
