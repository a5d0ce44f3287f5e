// The one place that knows what a terminal or console is and how text reaches it. Output asks
// here for every stream it writes; no program writes to a console by any other path.
//
// POSIX: a terminal is what isatty() says; it shows UTF-8 when the locale's character set is
// UTF-8 (setlocale(LC_CTYPE, "") and nl_langinfo(CODESET)), and UTF-8 text is written to it as
// bytes. Windows: a console is what GetConsoleMode accepts; it is handed the text as UTF-16
// (WriteConsoleW), which shows under any console code page, so it always wants UTF-8. A
// redirected stream is no console there either and keeps the programs' bytes.
#pragma once

#include <cstddef>
#include <cstdio>

// Whether `file` is a terminal or console a person reads: extra lines that explain a failure go
// there, and nowhere a program reads.
bool IsConsole(std::FILE* file);

// Whether `file` is a terminal or console that shows UTF-8 text: the programs' Shift_JIS texts
// are converted for it.
bool ConsoleWantsUtf8(std::FILE* file);

// Writes UTF-8 text to `file`, for which ConsoleWantsUtf8 said yes. False, with errno set, when
// not all of it was written.
bool WriteUtf8ToConsole(std::FILE* file, const char* bytes, std::size_t size);
