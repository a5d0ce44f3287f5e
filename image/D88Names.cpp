// The names of the format's codes, for what a person reads.
#include "D88Format.h"

namespace d88 {

// Maps media type and sector status codes to fixed strings, with nullptr for an unlisted code;
// JudgeFirstDiskHeader fails its media-type test on that nullptr, so a case added here also widens
// which headers pass.
const char* MediaTypeName(std::int32_t type) {
    switch (type) {
    case 0x00:
        return "2D";
    case 0x10:
        return "2DD";
    case 0x20:
        return "2HD";
    case 0x30:
        return "1D";
    case 0x40:
        return "1DD";
    default:
        return nullptr;
    }
}

// Matches the whole value, so 0xA1 gives nullptr, not the name of 0xA0; callers must check before
// printing.
const char* StatusName(std::int32_t status) {
    switch (status) {
    case 0x00:
        return "normal";
    case 0x10:
        return "deleted data";
    case 0xA0:
        return "ID CRC error";
    case 0xB0:
        return "data CRC error";
    case 0xE0:
        return "no address mark";
    case 0xF0:
        return "no data mark";
    default:
        return nullptr;
    }
}

} // namespace d88
