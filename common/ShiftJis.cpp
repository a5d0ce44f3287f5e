#include "ShiftJis.h"

#include "Utf8.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kTrailCount = 188;

// Indexed by lead index * kTrailCount + trail index; 0 marks an invalid pair.
constexpr std::uint16_t kDoubleByte[] = {
#include "ShiftJisTable.inc"
};
static_assert(sizeof kDoubleByte / sizeof kDoubleByte[0] == 60 * kTrailCount,
              "one entry for every lead and trail byte");

constexpr std::int32_t kReplacement = 0xFFFD;

int LeadIndex(std::uint8_t byte) {
    if (byte >= 0x81 && byte <= 0x9F) {
        return byte - 0x81;
    }
    if (byte >= 0xE0 && byte <= 0xFC) {
        return byte - 0xE0 + 31;
    }
    return -1;
}

int TrailIndex(std::uint8_t byte) {
    if (byte >= 0x40 && byte <= 0x7E) {
        return byte - 0x40;
    }
    if (byte >= 0x80 && byte <= 0xFC) {
        return byte - 0x80 + 63;
    }
    return -1;
}

struct Encoding {
    std::uint16_t point;
    std::uint16_t pair; // lead * 256 + trail
};

// Every double-byte character by code point, one pair for each.
const std::vector<Encoding>& Encodings() {
    static const std::vector<Encoding> encodings = [] {
        // Which of several pairs of one code point is written: the lowest, but the copies of
        // IBM's extensions that NEC selected (leads ED and EE) after IBM's own (FA to FC).
        const auto rank = [](std::uint16_t pair) {
            const int lead = pair >> 8;
            return lead == 0xED || lead == 0xEE ? pair + 0x10000 : pair + 0;
        };
        std::vector<Encoding> all;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const std::uint8_t pair[2] = {static_cast<std::uint8_t>(lead),
                                              static_cast<std::uint8_t>(trail)};
                const ShiftJisChar ch = NextShiftJisChar(pair, 2);
                if (ch.length == 2) {
                    all.push_back({static_cast<std::uint16_t>(ch.codePoint),
                                   static_cast<std::uint16_t>(lead << 8 | trail)});
                }
            }
        }
        std::sort(all.begin(), all.end(), [&rank](const Encoding& a, const Encoding& b) {
            return a.point != b.point ? a.point < b.point : rank(a.pair) < rank(b.pair);
        });
        all.erase(
            std::unique(all.begin(), all.end(),
                        [](const Encoding& a, const Encoding& b) { return a.point == b.point; }),
            all.end());
        return all;
    }();
    return encodings;
}

} // namespace

ShiftJisChar NextShiftJisChar(const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t byte = bytes[0];
    if (byte < 0x80) {
        return {1, byte};
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
        return {1, 0xFF61 + (byte - 0xA1)}; // half-width katakana
    }
    const int lead = LeadIndex(byte);
    const int trail = size >= 2 ? TrailIndex(bytes[1]) : -1;
    if (lead >= 0 && trail >= 0) {
        const std::uint16_t point = kDoubleByte[lead * kTrailCount + trail];
        if (point != 0) {
            return {2, point};
        }
    }
    // A lead byte without a valid trail is invalid on its own; the next byte is looked at
    // afresh, since it may be ASCII.
    return {1, -1};
}

std::string ShiftJisToUtf8(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size;) {
        const ShiftJisChar ch = NextShiftJisChar(bytes + i, size - i);
        AppendUtf8(ch.codePoint >= 0 ? ch.codePoint : kReplacement, out);
        i += ch.length;
    }
    return out;
}

bool AppendShiftJis(std::uint32_t codePoint, std::string& out) {
    if (codePoint >= 0xFF61 && codePoint <= 0xFF9F) {
        out += static_cast<char>(0xA1 + (codePoint - 0xFF61));
        return true;
    }
    const std::vector<Encoding>& encodings = Encodings();
    const auto found = std::lower_bound(
        encodings.begin(), encodings.end(), codePoint,
        [](const Encoding& encoding, std::uint32_t point) { return encoding.point < point; });
    if (found == encodings.end() || found->point != codePoint) {
        return false;
    }
    out += static_cast<char>(found->pair >> 8);
    out += static_cast<char>(found->pair & 0xFF);
    return true;
}

bool AppendEucJp(const std::uint8_t* pair, std::string& out) {
    // Each lead byte holds two rows: the first 94 trail bytes the odd one, the rest the even.
    const int trail = TrailIndex(pair[1]);
    const int row = LeadIndex(pair[0]) * 2 + (trail < 94 ? 1 : 2);
    const int cell = (trail < 94 ? trail : trail - 94) + 1;
    if (row > 84 || (row > 8 && row < 16)) {
        return false;
    }
    out += static_cast<char>(0xA0 + row);
    out += static_cast<char>(0xA0 + cell);
    return true;
}
