/*
 * Derives wording and classifications from report records that are already filled in. No state is
 * kept here, so call order does not matter. IdSectorState relies on IsMarkedBad and FlagText on
 * StatusText, so changing either helper changes its caller's result too.
 */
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

std::string StatusText(std::int32_t status) {
    const char* name = d88::StatusName(status);
    return name != nullptr ? std::string(name) : Format("status 0x%02X", status);
}

bool IsMarkedBad(const SectorFlag& flag) {
    return flag.status != 0 || flag.deleted != 0;
}

IdSector IdSectorState(const DiskVerdict& verdict) {
    switch (verdict.verdict) {
    case Verdict::NotReached:
        return IdSector::NotReached;
    case Verdict::IdUnreadable:
        switch (verdict.idFailure) {
        case IdFailure::HeaderUnreadable:
            return IdSector::HeaderUnreadable;
        case IdFailure::TrackAbsent:
        case IdFailure::NoSuchSector:
            return IdSector::None;
        case IdFailure::None:
        case IdFailure::TooFewBytes:
        case IdFailure::DataCutOff:
        case IdFailure::TrackCutOff:
            break;
        }
        return IdSector::Damaged;
    // The remaining verdicts, NoSignature included, mean the sector was read, so its flags decide
    // below.
    default:
        break;
    }
    // A flag that differs only in data size, say 512 against a nominal 256, does not count and
    // leaves the result at Read.
    for (const SectorFlag& flag : verdict.idFlags) {
        if (IsMarkedBad(flag)) {
            return IdSector::MarkedBad;
        }
    }
    return IdSector::Read;
}

// An empty list gives true, so the answer says something about a Disk A only once the verdict is
// known to be DiskA.
bool AllCutInFull(const DiskVerdict& verdict) {
    for (const FileInfo& file : verdict.files) {
        if (!file.cutInFull) {
            return false;
        }
    }
    return true;
}

std::string FlagText(const SectorFlag& flag) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    if (flag.status != 0) {
        add(StatusText(flag.status));
    }
    if (flag.deleted != 0) {
        add(Format("deleted mark 0x%02X", flag.deleted));
    }
    // Parts add up: deleted 0x10 with 128 bytes against 256 gives "deleted mark 0x10, data size
    // 128, not 256".
    if (flag.dataSize != flag.nominal) {
        add(Format("data size %d, not %d", flag.dataSize, flag.nominal));
    }
    return text;
}

std::string ArchivedImageName(const std::string& archivePath, const std::string& memberName) {
    std::string member;
    // Escaping follows decoding because a code page 932 character can hold the backslash's byte as
    // its second one; in UTF-8 these three bytes stand only for themselves.
    for (const char ch : MemberNameText(memberName)) {
        if (ch == '[' || ch == ']' || ch == '\\') {
            member += '\\';
        }
        member += ch;
    }
    return archivePath + "[" + member + "]";
}
