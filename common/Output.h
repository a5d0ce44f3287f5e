// The one way both programs write their standard output and standard error (model: gnulib's
// close_stdout). Every piece of text goes through an Output; the first failure of each stream
// is kept with its errno, nothing more is written to that stream after it (a full disk does not
// get fuller, a closed stream is not hammered), and standard output's failure is said once, at
// the end. A terminal or console is reached through Console.h, in its own character set
// (EscapeForConsole, Escape.h); a pipe or a file gets the very bytes the programs write.
#pragma once

#include "Console.h"
#include "Escape.h"

#include <cstddef>
#include <cstdio>
#include <string>

class Output {
public:
    explicit Output(std::FILE* file) : m_file(file) {}

    // Put, Write and Printf take the system's text: ASCII, or UTF-8 (a path, a decoded name).
    void Put(const char* text);
    void Put(const std::string& text) { Write(text.data(), text.size()); }
    void Put(char ch);
    void Write(const char* bytes, std::size_t size);
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    Printf(const char* format, ...);
    // Text stored as Shift_JIS (d88cut's Japanese messages, a disk's escaped name): written in
    // a terminal's character set to a terminal, and as the very bytes everywhere else, so that
    // pipes, files and logs get the Shift_JIS they always got.
    void PutShiftJis(const char* text);
    // Pushes what the stream holds to its destination now, so that it comes before anything
    // written to another stream after it.
    void Flush();

    // Flushes; true when every byte reached the stream. Otherwise Error() is the errno of the
    // first failure (EIO when the system gave none).
    bool Finish();
    int Error() const {
        return m_error;
    }

    // Whether a person reads this stream at a terminal or console (Console.h).
    bool IsConsole() const;

private:
    bool Failed() const {
        return m_error != 0;
    }
    void Fail();
    // Whether the write that just failed met a pipe whose reader has gone where errno does not
    // say so (Windows).
    static bool PipeReaderGone();
    ConsoleCharset Charset();
    void WriteText(const char* bytes, std::size_t size, TextKind kind);
    void Show(const std::string& text, TextKind kind);

    std::FILE* m_file;
    int m_error = 0;
    bool m_asked = false; // whether m_charset is known, asked on the first write
    ConsoleCharset m_charset = ConsoleCharset::None;
    std::string m_formatted; // Printf's text, its room kept from one call to the next
};

// The programs' standard output and standard error.
Output& StandardOutput();
Output& StandardError();

// Called first: a standard descriptor (0, 1 or 2) that the program was started without is held
// by the root directory opened read-only, so that no image or output file can take its number
// and receive messages, while writing to it still fails as writing to a closed descriptor does.
void KeepStandardDescriptors();

enum class ClosedPipe {
    Quiet, // a reader that left on purpose (`d88cut image | head -n1`) is not told about
    Report,
};

// At the end of the run: flushes standard output; true when all of it was written. Otherwise
// says "PROGRAM: cannot write standard output: REASON" on standard error with the first
// failure's reason (a closed pipe as `closedPipe` says) and returns false.
bool FinishStandardOutput(const char* program, ClosedPipe closedPipe);
