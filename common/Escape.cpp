#include "Escape.h"

#include "ShiftJis.h"
#include "Utf8.h"

#include <cstdint>
#include <cstdio>

namespace {

void AppendHex(unsigned char byte, std::string& out) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// How many bytes at `p` make one character of the system's text that is shown as it is, or 0
// for a byte to escape. The C1 controls are taken out before.
std::size_t SystemChar(const unsigned char* p, std::size_t size) {
    if (p[0] < 0x20 || p[0] == 0x7F) {
        return 0;
    }
    return Utf8Length(p, size);
}

// Appends the character of `length` bytes at `p` in `charset`; false when it has no form there.
// `point` is its code point; Shift_JIS text's bytes are code page 932's already.
bool AppendInCharset(const unsigned char* p, std::size_t length, std::uint32_t point, TextKind kind,
                     ConsoleCharset charset, std::string& out) {
    if (charset == ConsoleCharset::Ascii) {
        return false;
    }
    std::string shiftJis;
    if (kind == TextKind::ShiftJis) {
        shiftJis.assign(reinterpret_cast<const char*>(p), length);
    } else if (!AppendShiftJis(point, shiftJis)) {
        return false;
    }
    if (charset == ConsoleCharset::ShiftJis) {
        out += shiftJis;
        return true;
    }
    return shiftJis.size() == 2 &&
           AppendEucJp(reinterpret_cast<const std::uint8_t*>(shiftJis.data()), out);
}

} // namespace

std::string EscapeForConsole(const std::string& text, TextKind kind, ConsoleCharset charset) {
    if (charset == ConsoleCharset::None ||
        (charset == ConsoleCharset::Utf8 && kind != TextKind::ShiftJis)) {
        return text;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    if (charset == ConsoleCharset::Utf8) {
        return ShiftJisToUtf8(data, text.size());
    }
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (data[i] < 0x80) {
            out += static_cast<char>(data[i]);
            ++i;
            continue;
        }
        std::size_t length = 1;
        std::int32_t point = -1;
        if (kind == TextKind::ShiftJis) {
            const ShiftJisChar ch = NextShiftJisChar(data + i, text.size() - i);
            length = ch.length;
            point = ch.codePoint;
        } else {
            const Utf8Sequence ch = DecodeUtf8(data + i, text.size() - i);
            if (ch.length > 0 && !ch.IsSurrogate()) {
                length = ch.length;
                point = static_cast<std::int32_t>(ch.point);
            }
        }
        if (point < 0 || !AppendInCharset(data + i, length, static_cast<std::uint32_t>(point), kind,
                                          charset, out)) {
            for (std::size_t k = 0; k < length; ++k) {
                AppendHex(data[i + k], out);
            }
        }
        i += length;
    }
    return out;
}

std::string EscapeText(const std::string& bytes, TextKind kind) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::string out;
    for (std::size_t i = 0; i < size;) {
        // The pair C2 80 to C2 9F is escaped whole in either kind: a UTF-8 terminal obeys it
        // even where Shift_JIS reads a half-width kana and a lead byte.
        if (IsUtf8C1(data + i, size - i)) {
            AppendHex(data[i], out);
            AppendHex(data[i + 1], out);
            i += 2;
            continue;
        }
        if (kind == TextKind::Bytes) {
            if (data[i] < 0x20 || data[i] == 0x7F) {
                AppendHex(data[i], out);
            } else {
                out += static_cast<char>(data[i]);
            }
            ++i;
            continue;
        }
        if (kind == TextKind::System) {
            const std::size_t length = SystemChar(data + i, size - i);
            if (length == 0) {
                AppendHex(data[i], out);
                ++i;
            } else {
                out.append(bytes, i, length);
                i += length;
            }
            continue;
        }
        ShiftJisChar ch = NextShiftJisChar(data + i, size - i);
        if (ch.length == 2 && IsUtf8C1(data + i + 1, size - i - 1)) {
            ch = ShiftJisChar{1, -1}; // a trail byte C2 that starts such a pair: the lead alone
        }
        if (ch.codePoint == '"' || ch.codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(data[i]);
        } else if (ch.codePoint < 0x20 || ch.codePoint == 0x7F) {
            AppendHex(data[i], out); // a control byte, or one that is no character
        } else {
            out.append(bytes, i, ch.length);
        }
        i += ch.length;
    }
    return out;
}

namespace {

// `shown` between single quotes, each single quote in it as '\'', as a shell reads it back.
std::string SingleQuoted(const std::string& shown) {
    std::string quoted = "'";
    for (const char ch : shown) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

} // namespace

std::string QuoteForShell(const std::string& path) {
    const std::string shown = EscapeText(path, TextKind::System);
#ifdef _WIN32
    // cmd.exe and PowerShell both read a word between double quotes, which no Windows name holds.
    return '"' + shown + '"';
#else
    return SingleQuoted(shown);
#endif
}

std::string QuotePath(const std::string& path) {
    const std::string shown = EscapeText(path, TextKind::System);
    if (shown.find('\'') == std::string::npos) {
        return "'" + shown + "'";
    }
    if (shown.find('"') == std::string::npos) {
        return '"' + shown + '"';
    }
    return SingleQuoted(shown);
}
