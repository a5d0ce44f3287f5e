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

// The invisible characters that change how the text around them shows: the format characters
// (Unicode's category Cf: the bidirectional embeddings, overrides and isolates that make
// `x` U+202E `gnp.d88` show as `x88d.png`, the marks, the zero-width ones, the tags) and the line
// and paragraph separators. Each is escaped as a control is.
bool IsInvisibleFormat(std::uint32_t point) {
    struct Range {
        std::uint32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& range : kRanges) {
        if (point >= range.first && point <= range.last) {
            return true;
        }
    }
    return false;
}

// How many bytes at `p` make one character of the system's text that is shown as it is, or 0
// for a byte to escape: a control (C0, DEL, C1), an invisible format character, or a byte that
// starts no valid UTF-8 sequence.
std::size_t SystemChar(const unsigned char* p, std::size_t size) {
    if (p[0] < 0x20 || p[0] == 0x7F || IsUtf8C1(p, size)) {
        return 0;
    }
    const std::size_t length = Utf8Length(p, size);
    return length > 1 && IsInvisibleFormat(DecodeUtf8(p, size).point) ? 0 : length;
}

// Whether a backslash is escaped (as \\) where a path is shown escaped, so that a name holding
// the text `\x83` never shows as the name holding the byte 0x83. Not on Windows, where a
// backslash separates a path's names and no name holds one.
#ifdef _WIN32
constexpr bool kBackslashEscaped = false;
#else
constexpr bool kBackslashEscaped = true;
#endif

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
        if (kind != TextKind::ShiftJis && kBackslashEscaped && data[i] == '\\') {
            out += "\\\\";
            ++i;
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

#ifdef _WIN32

std::string QuoteForShell(const std::string& path) {
    // Between double quotes cmd.exe reads every character as it is but % (and ! where delayed
    // expansion is on), PowerShell every one but $ and `, and it takes the typographic quotes
    // as quotes; no Windows name holds ". A path with any of them, or with a character escaped
    // for the terminal, no quoting gives both shells as it is.
    static const char* const kUnquotable[] = {"%",        "!",        "$",        "`",
                                              "\"",       u8"\u2018", u8"\u2019", u8"\u201A",
                                              u8"\u201B", u8"\u201C", u8"\u201D", u8"\u201E"};
    for (const char* text : kUnquotable) {
        if (path.find(text) != std::string::npos) {
            return std::string();
        }
    }
    if (EscapeText(path, TextKind::System) != path) {
        return std::string();
    }
    return '"' + path + '"';
}

#else

std::string QuoteForShell(const std::string& path) {
    // What is shown as it is goes between single quotes, which every shell reads as it stands;
    // each other byte (a control, an invisible format character, a byte of no valid UTF-8) as
    // $'\ooo', which bash, zsh and ksh read, as gnulib's quotearg writes its shell-escape form:
    // a\001b.d88 as 'a'$'\001''b.d88'.
    const auto* data = reinterpret_cast<const unsigned char*>(path.data());
    const std::size_t size = path.size();
    std::string out;
    std::string plain;   // the run of characters shown as they are, not yet quoted
    std::string escaped; // the run of bytes escaped, not yet quoted
    const auto endRuns = [&]() {
        out += plain.empty() ? std::string() : SingleQuoted(plain);
        out += escaped.empty() ? std::string() : "$'" + escaped + "'";
        plain.clear();
        escaped.clear();
    };
    for (std::size_t i = 0; i < size;) {
        const std::size_t length = SystemChar(data + i, size - i);
        if (length == 0) {
            if (!plain.empty()) {
                endRuns();
            }
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", data[i]);
            escaped += octal;
            ++i;
            continue;
        }
        if (!escaped.empty()) {
            endRuns();
        }
        plain.append(path, i, length);
        i += length;
    }
    endRuns();
    return out.empty() ? std::string("''") : out;
}

#endif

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
