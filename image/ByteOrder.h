// Little-endian field access. Every multi-byte number in a D88 file is stored least significant
// byte first; these assemble it independently of the host's byte order.
#pragma once

#include <cstdint>

namespace d88 {

inline std::uint16_t ReadLE16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t ReadLE32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The reader keeps every 32-bit field as a signed value and compares it signed, so a damaged
// entry with the top bit set reads as negative. The conversion is spelled out because a plain
// cast of an out-of-range value was implementation-defined before C++20.
inline std::int32_t ToSigned32(std::uint32_t value) {
    return value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value)
                                : -static_cast<std::int32_t>(~value) - 1;
}

} // namespace d88
