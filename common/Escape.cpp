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

} // namespace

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
