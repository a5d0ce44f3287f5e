// A Windows console shows what a program writes in its own code page, which may hold no
// Japanese at all (437, 1252), and the C runtime writes a narrow stream's bytes to it one by
// one. Text for a console is therefore handed over as UTF-16, with WriteConsoleW; a stream that
// is redirected (a file, a pipe) keeps the program's bytes.
#pragma once

#include <cstddef>
#include <cstdio>

// True when `stream` is a Windows console (GetConsoleMode succeeds on its handle). Always
// false on other systems.
bool IsConsole(std::FILE* stream);

// Writes UTF-8 `text` to the console behind `stream` (IsConsole), each line feed as CR LF, as
// the C runtime's text mode writes it. A sequence cut off at the end is held and completed by the
// next call's bytes. False, with errno set, when the console refuses it.
bool WriteConsoleUtf8(std::FILE* stream, const char* text, std::size_t size);

// The same for Shift_JIS `text` (code page 932) in whole characters, as d88cut's messages are.
bool WriteConsoleShiftJis(std::FILE* stream, const char* text, std::size_t size);
