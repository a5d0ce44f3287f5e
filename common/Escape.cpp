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

// Walks the system's text (TextKind::System) as a person is shown it: `keep(at, length)` for
// each character shown as it is, `escape(at)` for each byte shown as \xNN: the C0 controls,
// DEL, both bytes of a C1 control (C2 80 to C2 9F) and every byte that is no UTF-8.
template <typename Keep, typename Escape>
void WalkSystemText(const std::string& bytes, Keep keep, Escape escape) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        if (IsUtf8C1(data + i, size - i)) {
            escape(i);
            escape(i + 1);
            i += 2;
            continue;
        }
        const std::size_t length = SystemChar(data + i, size - i);
        if (length == 0) {
            escape(i);
            ++i;
        } else {
            keep(i, length);
            i += length;
        }
    }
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
    if (kind == TextKind::System) {
        WalkSystemText(
            bytes, [&](std::size_t at, std::size_t length) { out.append(bytes, at, length); },
            [&](std::size_t at) { AppendHex(data[at], out); });
        return out;
    }
    for (std::size_t i = 0; i < size;) {
        // The pair C2 80 to C2 9F is escaped whole in every kind: a UTF-8 terminal obeys it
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
#ifdef _WIN32
    // cmd.exe and PowerShell both read a word between double quotes, which no Windows name holds.
    return '"' + EscapeText(path, TextKind::System) + '"';
#else
    // What a person is shown as it is stands between single quotes; each run of bytes that is
    // escaped for the terminal is made by printf from octal escapes, which every POSIX shell
    // reads back to the very bytes ('a'"$(printf '\033')"'b'), where \x1B in the quotes would
    // name another file. printf's format then holds nothing but the escapes. A newline stays as
    // it is, between the quotes: the command substitution would drop it at the end.
    std::string quoted;
    std::string plain;
    std::string octal;
    const auto flushPlain = [&] {
        if (!plain.empty()) {
            quoted += SingleQuoted(plain);
            plain.clear();
        }
    };
    const auto flushOctal = [&] {
        if (!octal.empty()) {
            quoted += "\"$(printf '" + octal + "')\"";
            octal.clear();
        }
    };
    const auto* data = reinterpret_cast<const unsigned char*>(path.data());
    WalkSystemText(
        path,
        [&](std::size_t at, std::size_t length) {
            flushOctal();
            plain.append(path, at, length);
        },
        [&](std::size_t at) {
            if (data[at] == '\n') {
                flushOctal();
                plain += '\n';
                return;
            }
            flushPlain();
            octal += '\\';
            for (const int shift : {6, 3, 0}) {
                octal += static_cast<char>('0' + ((data[at] >> shift) & 7));
            }
        });
    flushOctal();
    flushPlain();
    return quoted.empty() ? "''" : quoted;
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
