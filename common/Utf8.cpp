/*
 * Decodes, checks and writes UTF-8 one sequence at a time, keeping no state between calls.
 * DecodeUtf8 holds the rules of form; Utf8Length narrows them by refusing surrogates, and IsUtf8
 * steps through a string by Utf8Length, so a change to the decoder reaches all three. AppendUtf8
 * goes the other way and does not check its code point.
 */
#include "Utf8.h"

Utf8Sequence DecodeUtf8(const unsigned char* p, std::size_t size) {
    const unsigned char byte = p[0];
    std::size_t length = 0;
    std::uint32_t point = 0;
    // The smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    std::uint32_t least = 0;
    if (byte < 0x80) {
        return {1, byte};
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
        return {0, 0};
    }
    // Tested before the loop, which reads up to p[length - 1].
    if (size < length) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return {0, 0};
        }
        // Six bits from each trailing byte: E3 81 82 goes 0x3, 0xC1, 0x3042.
        point = (point << 6) | (p[i] & 0x3F);
    }
    if (point < least || point > 0x10FFFF) {
        return {0, 0};
    }
    return {length, point};
}

std::size_t Utf8Length(const unsigned char* p, std::size_t size) {
    const Utf8Sequence sequence = DecodeUtf8(p, size);
    // A failed decode has point 0, no surrogate, so its length 0 passes through.
    return sequence.IsSurrogate() ? 0 : sequence.length;
}

bool IsUtf8C1(const unsigned char* p, std::size_t size) {
    return size >= 2 && p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}

void AppendUtf8(std::int32_t codePoint, std::string& out) {
    const auto point = static_cast<std::uint32_t>(codePoint);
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

bool IsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(p + i, text.size() - i);
        // Stopping here also keeps the loop finite, since a zero length would never advance i.
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}
