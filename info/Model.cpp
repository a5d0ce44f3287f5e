#include "Model.h"

#include "D88Plausibility.h"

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

const char* MediaName(std::int32_t type) {
    return d88::MediaTypeName(type);
}
