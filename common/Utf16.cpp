#include "Utf16.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t point) {
    return point >= 0xD800 && point <= 0xDFFF;
}

void AppendUtf8(char32_t point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

struct Decoded {
    char32_t point;     // kReplacement for a byte that starts no sequence
    std::size_t length; // bytes taken, at least 1
    bool surrogate;     // the three-byte form of a surrogate
};

// The sequence at `p` (`size` > 0). Overlong forms and points past U+10FFFF are no sequence; a
// surrogate's form is one, flagged.
Decoded DecodeUtf8(const unsigned char* p, std::size_t size) {
    const unsigned char byte = p[0];
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (byte < 0x80) {
        return {byte, 1, false};
    } else if ((byte & 0xE0) == 0xC0) {
        length = 2;
        point = byte & 0x1F;
        least = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        point = byte & 0x0F;
        least = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        point = byte & 0x07;
        least = 0x10000;
    } else {
        return {kReplacement, 1, false};
    }
    if (size < length) {
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return {kReplacement, 1, false};
        }
        point = (point << 6) | (p[i] & 0x3F);
    }
    if (point < least || point > 0x10FFFF) {
        return {kReplacement, 1, false};
    }
    return {point, length, IsSurrogate(point)};
}

// Hands each UTF-16 unit of `text` to `put`.
template <typename Put>
void ForEachUtf16Unit(const char* text, std::size_t size, Put put) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        const Decoded ch = DecodeUtf8(bytes + i, size - i);
        if (ch.point >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((ch.point - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((ch.point - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(ch.point));
        }
        i += ch.length;
    }
}

} // namespace

std::string Utf16ToUtf8(const char16_t* text, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool pairs = high && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pairs) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else {
            AppendUtf8(unit, out); // a lone surrogate too, in its three-byte form
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const char* text, std::size_t size) {
    std::u16string out;
    out.reserve(size);
    ForEachUtf16Unit(text, size, [&out](char16_t unit) { out += unit; });
    return out;
}

std::string ReplaceLoneSurrogates(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded ch = DecodeUtf8(bytes + i, text.size() - i);
        if (ch.surrogate) {
            AppendUtf8(kReplacement, out);
        } else {
            out.append(text, i, ch.length);
        }
        i += ch.length;
    }
    return out;
}

std::string PathForReport(const char* path) {
#ifdef _WIN32
    return ReplaceLoneSurrogates(path);
#else
    return path;
#endif
}

#ifdef _WIN32

std::wstring WideFromUtf8(const char* text) {
    std::wstring out;
    ForEachUtf16Unit(text, std::strlen(text), [&out](char16_t unit) { out += unit; });
    return out;
}

bool WidePath(const char* path, wchar_t (&wide)[kWidePathSize]) {
    std::size_t count = 0;
    ForEachUtf16Unit(path, std::strlen(path), [&wide, &count](char16_t unit) {
        if (count < kWidePathSize - 1) {
            wide[count] = unit;
        }
        ++count;
    });
    if (count >= kWidePathSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    wide[count] = L'\0';
    return true;
}

std::string Utf8FromWide(const wchar_t* text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is UTF-16 on Windows");
    const std::u16string wide(text, text + std::wcslen(text));
    return Utf16ToUtf8(wide.data(), wide.size());
}

#endif
