// Shift_JIS (code page 932) as disk names and d88cut's messages use it: which bytes form
// characters, and their text as UTF-8 from a table generated into the repository, the same on
// every platform.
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
