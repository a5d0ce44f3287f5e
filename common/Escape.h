// The one way both programs show text that came from outside (a path, an argument, a disk's
// name) to a person: what the text's character set makes printable stays as it is, the rest is
// written as \xNN, so that no byte of it can drive the terminal. A crafted name cannot move the
// cursor, clear the screen or retitle the window.
//
// And the one way text reaches a terminal in its own character set (EscapeForConsole), so that
// nothing the terminal's character set does not hold, and no C1 control (0x80 to 0x9F) where
// it is not part of a character, reaches a terminal that may obey it.
#pragma once

#include "Console.h"

#include <string>

enum class TextKind {
    // The system's text, as paths and arguments are: valid UTF-8 as it is; the C0 controls,
    // DEL, the C1 controls (C2 80 to C2 9F), the invisible format characters (the
    // bidirectional overrides and isolates, the zero-width ones, the line separators) and
    // bytes that are not valid UTF-8 as \xNN; a backslash as \\ (but on Windows, where it
    // separates names), so that no two paths show alike.
    System,
    // A disk's name, shown between double quotes as Shift_JIS text (code page 932): printable
    // ASCII, half-width katakana and valid double-byte characters as they are, quote and
    // backslash after a backslash; control bytes and bytes that are not valid Shift_JIS as
    // \xNN, and so is a pair C2 80 to C2 9F, whatever Shift_JIS makes of it.
    ShiftJis,
    // A path in a line that a program reads (a pipe, a file): the C0 controls, DEL and the C1
    // controls (C2 80 to C2 9F) as \xNN, a backslash as \\ as in System, every other byte as
    // it is, so that a name in any character set comes back as the very bytes that open it.
    Bytes,
};

std::string EscapeText(const std::string& bytes, TextKind kind);

// A path or an argument as both programs' messages name it to a person, in the GNU tools' form:
// escaped as the system's text (TextKind::System) between single quotes, or between double
// quotes when it holds a single quote (it's.d88 as "it's.d88"), or when it holds both, in single
// quotes with each single quote as '\'', so that where the name ends is never in doubt.
std::string QuotePath(const std::string& path);

// A path as a shell reads it back to its very bytes, for a command a person may paste: what
// the system's text shows as it is between single quotes, each single quote as '\''
// (it's.d88 as 'it'\''s.d88'), every other byte as $'\ooo' (gnulib quotearg's shell-escape
// form: 'a'$'\001''b.d88'). On Windows between double quotes, as cmd.exe and PowerShell both
// read it, or empty where no quoting gives both the path as it is (% ! $ ` in it).
std::string QuoteForShell(const std::string& path);

// `text`, the system's text (TextKind::System: UTF-8) or Shift_JIS text (TextKind::ShiftJis),
// as a terminal of `charset` is written it, every character it cannot show as \xNN of each of
// its bytes (and so each byte that starts no character):
// - None, a pipe or a file: the bytes as they are;
// - UTF-8: the system's text as it is, Shift_JIS text converted (an invalid byte as U+FFFD);
// - Shift_JIS: Shift_JIS text as it is, the system's text converted where code page 932 has
//   the character;
// - EUC-JP: ASCII and the characters of JIS X 0208, which code page 932 places by arithmetic;
// - ASCII: ASCII alone.
// ASCII's bytes, its controls too, are as they are in every case: the programs escape the
// controls of text from outside before (EscapeText) and keep their own line ends.
std::string EscapeForConsole(const std::string& text, TextKind kind, ConsoleCharset charset);
