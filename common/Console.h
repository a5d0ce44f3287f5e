// The one place that knows what a terminal or console is and how text reaches it. Output asks
// here for every stream it writes; no program writes to a console by any other path.
//
// POSIX: a terminal is what isatty() says; the character set it shows is the locale's
// (setlocale(LC_CTYPE, "") and nl_langinfo(CODESET)), and its text is written to it as bytes.
// Windows: a console is what GetConsoleMode accepts; it is handed the text as UTF-16
// (WriteConsoleW), which shows under any console code page, so it always takes UTF-8. A
// redirected stream is no console there either and keeps the programs' bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// What a stream's terminal or console shows, as far as the programs write for it.
enum class ConsoleCharset {
    None,     // no terminal or console: a pipe or a file, which gets the programs' bytes
    Utf8,     // UTF-8
    ShiftJis, // Shift_JIS (code page 932)
    EucJp,    // EUC-JP: ASCII and JIS X 0208
    Ascii,    // any other character set (C, POSIX, ISO-8859-x, ...): ASCII alone
};

// Whether `file` is a terminal or console a person reads: extra lines that explain a failure go
// there, and nowhere a program reads.
bool IsConsole(std::FILE* file);

// The character set of `file`'s terminal or console; None when it is not one.
ConsoleCharset ConsoleCharsetOf(std::FILE* file);

// Writes text in the console's character set (ConsoleCharsetOf) to `file`. False, with errno
// set, when not all of it was written.
bool WriteToConsole(std::FILE* file, const std::string& text);
