#include "Model.h"

#include "ArchiveReader.h"
#include "Escape.h"

#include <cstdio>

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

std::string FlagText(const SectorFlag& flag) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    char number[64];
    if (flag.status != 0) {
        const char* name = StatusName(flag.status);
        std::snprintf(number, sizeof number, "status 0x%02X", flag.status);
        add(name != nullptr ? name : number);
    }
    if (flag.deleted != 0) {
        std::snprintf(number, sizeof number, "deleted mark 0x%02X", flag.deleted);
        add(number);
    }
    if (flag.dataSize != flag.nominal) {
        std::snprintf(number, sizeof number, "data size %d, not %d", flag.dataSize, flag.nominal);
        add(number);
    }
    return text;
}

std::string ArchivedImageName(const std::string& archivePath, const std::string& memberName) {
    std::string member;
    for (const char ch : MemberNameText(memberName)) {
        if (ch == '[' || ch == ']' || ch == '\\') {
            member += '\\';
        }
        member += ch;
    }
    return archivePath + "[" + EscapeText(member, TextKind::System) + "]";
}
