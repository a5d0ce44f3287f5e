#include "Model.h"

#include "ArchiveReader.h"
#include "D88Format.h"
#include "Escape.h"
#include "Format.h"

#include <cstdio>

std::string ShortfallText(const FileInfo& file) {
    switch (file.result) {
    case FileResult::Short:
        return Format("only %d of %d bytes readable", file.readable, file.wanted);
    case FileResult::FirstSectorUnreadable:
        return Format("first sector unreadable (track %d C %d H %d R %d)", file.track, file.c,
                      file.h, file.r);
    case FileResult::Cut:
        break;
    }
    return std::string();
}

std::string FlagText(const SectorFlag& flag) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    char number[64];
    if (flag.status != 0) {
        const char* name = d88::StatusName(flag.status);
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
