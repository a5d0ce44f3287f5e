// Shift_JIS (code page 932) as disk names and d88cut's messages use it: which bytes form
// characters, their text as UTF-8 from a table generated into the repository (the same on
// every platform), and the way back, and their EUC-JP form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ShiftJisChar {
    std::size_t length;     // bytes taken: 1, or 2 for a double-byte character
    std::int32_t codePoint; // -1 for a byte that starts no valid character
};

// The character at the start of `bytes` (`size` > 0): ASCII, half-width katakana, a valid
// double-byte pair, or one invalid byte.
ShiftJisChar NextShiftJisChar(const std::uint8_t* bytes, std::size_t size);

// The bytes as UTF-8, each invalid byte as U+FFFD.
std::string ShiftJisToUtf8(const std::uint8_t* bytes, std::size_t size);

// Appends the code page 932 bytes of `codePoint` (not ASCII): a half-width katakana, or the
// double-byte character that decodes to it. False, appending nothing, when there is none.
// Where several pairs decode to one code point (NEC's and IBM's extensions repeat some), the
// one Windows writes is taken: JIS X 0208's, then NEC's row 13, then IBM's over the copies
// NEC selected from it.
bool AppendShiftJis(std::uint32_t codePoint, std::string& out);

// Appends the EUC-JP form of the double-byte character at `pair` (valid Shift_JIS) when it is
// one of JIS X 0208: Shift_JIS places its rows 1 to 94 by arithmetic, and JIS X 0208 fills
// rows 1 to 8 and 16 to 84. False, appending nothing, for the rest of code page 932 (NEC's row
// 13, the copies of IBM's extensions in rows 89 to 92, IBM's extensions and the user-defined
// area past row 94).
bool AppendEucJp(const std::uint8_t* pair, std::string& out);
