// UTF-8 as both programs write and check it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The UTF-8 sequence at the start of some bytes.
struct Utf8Sequence {
    std::size_t length;  // its bytes; 0 when the bytes start no sequence
    std::uint32_t point; // its code point, when length > 0
    bool IsSurrogate() const { return point >= 0xD800 && point <= 0xDFFF; }
};

// The sequence at `p` (`size` > 0). Overlong forms and code points past U+10FFFF are none; a
// surrogate's three-byte form is one (how a Windows name's lone surrogate is carried), which
// the caller tells by IsSurrogate.
Utf8Sequence DecodeUtf8(const unsigned char* p, std::size_t size);

// The length of the valid UTF-8 sequence at `p` (`size` > 0), or 0 when it is not one: overlong
// forms, surrogates and code points past U+10FFFF are refused.
std::size_t Utf8Length(const unsigned char* p, std::size_t size);

// Whether the whole of `text` is valid UTF-8 (as Utf8Length takes it).
bool IsUtf8(const std::string& text);

// Whether `p` starts with a C1 control (U+0080 to U+009F, C2 80 to C2 9F) in UTF-8, which a
// UTF-8 terminal obeys: U+009B acts as ESC [.
bool IsUtf8C1(const unsigned char* p, std::size_t size);

// Appends `codePoint` (0 to 0x10FFFF; a surrogate only for a lone one of a Windows name) as UTF-8.
void AppendUtf8(std::int32_t codePoint, std::string& out);
