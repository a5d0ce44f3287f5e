// The one way both programs show text that came from outside (a path, an argument, a disk's
// name) to a person: what the text's character set makes printable stays as it is, the rest is
// written as \xNN, so that no byte of it can drive the terminal. A crafted name cannot move the
// cursor, clear the screen or retitle the window.
#pragma once

#include <string>

enum class TextKind {
    // The system's text, as paths and arguments are: valid UTF-8 as it is; the C0 controls,
    // DEL, the C1 controls (C2 80 to C2 9F) and bytes that are not valid UTF-8 as \xNN.
    System,
    // A disk's name, shown between double quotes as Shift_JIS text (code page 932): printable
    // ASCII, half-width katakana and valid double-byte characters as they are, quote and
    // backslash after a backslash; control bytes and bytes that are not valid Shift_JIS as
    // \xNN, and so is a pair C2 80 to C2 9F, whatever Shift_JIS makes of it.
    ShiftJis,
    // A path in a line that a program reads (a pipe, a file): the C0 controls, DEL and the C1
    // controls (C2 80 to C2 9F) as \xNN, every other byte as it is, so that a name in any
    // character set comes back as the very bytes that open it.
    Bytes,
};

std::string EscapeText(const std::string& bytes, TextKind kind);
