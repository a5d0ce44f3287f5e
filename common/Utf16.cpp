/*
 * Converts text between UTF-8 and UTF-16 unit by unit on top of the UTF-8 decoder and encoder. The
 * way to UTF-16 is one template that hands each unit to a callback, so the same decoding fills a
 * growing string or a fixed buffer. A lone surrogate survives both directions as three bytes; only
 * ReplaceLoneSurrogates gives it up, so its result is for reading, not for opening the file.
 */
#include "Utf16.h"

#include "Utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Hands each UTF-16 unit of `text` to `put`.
template <typename Put>
void ForEachUtf16Unit(const char* text, std::size_t size, Put put) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        // A byte that starts no sequence stands for itself, as U+FFFD.
        const Utf8Sequence ch = DecodeUtf8(bytes + i, size - i);
        const std::uint32_t point = ch.length > 0 ? ch.point : kReplacement;
        if (point >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            put(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            // A surrogate's three-byte form lands here too, since DecodeUtf8 accepts it, and comes
            // out as the bare surrogate.
            put(static_cast<char16_t>(point));
        }
        // An invalid byte has length 0; without the step of 1 the loop would never end.
        i += ch.length > 0 ? ch.length : 1;
    }
}

} // namespace

std::string Utf16ToUtf8(const char16_t* text, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::int32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // The bound is tested before the next unit is read. A high surrogate without a low one
        // after it is written alone, and the next unit is looked at afresh.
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
        const Utf8Sequence ch = DecodeUtf8(bytes + i, text.size() - i);
        const std::size_t length = ch.length > 0 ? ch.length : 1;
        if (ch.length > 0 && ch.IsSurrogate()) {
            AppendUtf8(kReplacement, out);
        } else {
            // Bytes that start no sequence are copied as they are, one at a time.
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

#ifdef _WIN32

std::string PathForReport(const char* path) {
    return ReplaceLoneSurrogates(path);
}

std::wstring WideFromUtf8(const char* text) {
    std::wstring out;
    ForEachUtf16Unit(text, std::strlen(text), [&out](char16_t unit) { out += unit; });
    return out;
}

bool WidePath(const char* path, wchar_t (&wide)[kWidePathSize]) {
    std::size_t count = 0;
    ForEachUtf16Unit(path, std::strlen(path), [&wide, &count](char16_t unit) {
        // The last element is kept for the NUL. Counting goes on past the end without storing, so
        // the check below sees the full length: 32767 units fit, 32768 do not.
        if (count < kWidePathSize - 1) {
            wide[count] = unit;
        }
        ++count;
    });
    if (count >= kWidePathSize) {
        // The buffer has no terminating NUL on this path, so it must not be used as a string.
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

#else

std::string PathForReport(const char* path) {
    return path;
}

#endif
