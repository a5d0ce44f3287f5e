#include "ShiftJis.h"

#include "Utf8.h"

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
