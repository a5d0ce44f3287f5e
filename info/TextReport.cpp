#include "TextReport.h"

#include "Check.h"
#include "D88Format.h"
#include "Escape.h"
#include "SetFacts.h"

namespace {

void WriteName(const std::string& name, Output& out) {
    out.Put('"'); // so that leading or trailing spaces show
    WriteEscaped(name, out);
    out.Put('"');
}

void WriteIdFailure(const DiskInfo& disk, Output& out) {
    switch (disk.idFailure) {
    case IdFailure::HeaderUnreadable:
        out.Put("its disk header cannot be read");
        break;
    case IdFailure::TrackAbsent:
        out.Printf("track %d absent", idsector::kTrack);
        break;
    case IdFailure::NoSuchSector:
        out.Printf("no sector C %d H %d R %d N %d in track %d", idsector::kCylinder,
                   idsector::kHead, idsector::kRecord, idsector::kSizeCode, idsector::kTrack);
        break;
    case IdFailure::DataCutOff:
        out.Printf("sector C %d H %d R %d N %d cut off by the end of the file", idsector::kCylinder,
                   idsector::kHead, idsector::kRecord, idsector::kSizeCode);
        break;
    case IdFailure::TooFewBytes:
    case IdFailure::None:
        out.Printf("only %d of %d bytes stored", disk.idStored, idsector::kLength);
        break;
    }
}

void WriteFlags(std::int32_t disk, const char* what, const std::vector<SectorFlag>& flags,
                Output& out) {
    for (const SectorFlag& flag : flags) {
        out.Printf("disk %d: d88cut: %s: track %d R %d: %s\n", disk, what, flag.track, flag.r,
                   FlagText(flag).c_str());
    }
}

void WriteFile(std::int32_t disk, const FileInfo& file, Output& out) {
    out.Printf("disk %d: d88cut: %s: ", disk, file.name.c_str());
    switch (file.result) {
    case FileResult::Cut:
        out.Printf("cut, %d bytes\n", file.length);
        break;
    case FileResult::FirstSectorUnreadable:
        out.Printf("not cut, first sector unreadable (track %d C %d H %d R %d)\n", file.track,
                   file.c, file.h, file.r);
        break;
    case FileResult::Short:
        out.Printf("not cut, only %d of %d bytes readable\n", file.readable, file.wanted);
        break;
    }
    WriteFlags(disk, file.name.c_str(), file.flags, out);
}

void WriteVerdict(const DiskInfo& disk, Output& out) {
    const std::int32_t index = disk.index;
    switch (disk.verdict) {
    case Verdict::NotReached:
        out.Printf("disk %d: d88cut: not reached, its walk ends at disk %d\n", index, disk.walkEnd);
        return;
    case Verdict::IdUnreadable:
        out.Printf("disk %d: d88cut: identification sector unreadable (", index);
        WriteIdFailure(disk, out);
        out.Put("): the walk ends here\n");
        break;
    case Verdict::NoSignature:
        out.Printf("disk %d: d88cut: no known signature (sector begins %02X %02X)\n", index,
                   disk.signature[0], disk.signature[1]);
        break;
    case Verdict::DiskA:
    case Verdict::DiskB:
    case Verdict::DiskC:
        out.Printf("disk %d: d88cut: Disk %c\n", index, static_cast<char>(disk.signature[1]));
        break;
    }
    WriteFlags(index, "identification sector", disk.idFlags, out);
    for (const FileInfo& file : disk.files) {
        WriteFile(index, file, out);
    }
}

void WriteTrack(const TrackIds& track, Output& out) {
    const auto count = static_cast<std::int32_t>(track.ids.size() / d88::kIdSize);
    const ListedAt& at = track.listedAt;
    if (track.stopped && count == 0) {
        const bool several = track.lastTrack != track.track;
        out.Printf("%d", track.track);
        if (several) {
            out.Printf(" to %d", track.lastTrack);
        }
        if (at.sector == 0) {
            out.Printf(": as disk %d track %d, which starts at the same place in the file\n",
                       at.disk, at.track);
        } else {
            out.Printf(": start%s at disk %d track %d's sector %d, listed there\n",
                       several ? "" : "s", at.disk, at.track, at.sector);
        }
        return;
    }
    if (track.cut || track.stopped) {
        out.Printf("%d: more than %d sector%s:", track.track, count, count == 1 ? "" : "s");
    } else {
        out.Printf("%d: %d sector%s:", track.track, count, count == 1 ? "" : "s");
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* id = track.ids.data() + d88::kIdSize * i;
        out.Printf(" %d", id[d88::kIdROffset]);
        // C, H and N only where they are not the ones the track index implies.
        const bool otherC = id[d88::kIdCOffset] != track.track / 2;
        const bool otherH = id[d88::kIdHOffset] != track.track % 2;
        const bool otherN = id[d88::kIdNOffset] != 1;
        if (otherC || otherH || otherN) {
            const char* space = "";
            out.Put('(');
            if (otherC) {
                out.Printf("C %d", id[d88::kIdCOffset]);
                space = " ";
            }
            if (otherH) {
                out.Printf("%sH %d", space, id[d88::kIdHOffset]);
                space = " ";
            }
            if (otherN) {
                out.Printf("%sN %d", space, id[d88::kIdNOffset]);
            }
            out.Put(')');
        }
    }
    if (track.cut) {
        out.Printf(" (listing cut after %d: the sector counts never end the track)", count);
    } else if (track.stopped) {
        out.Printf(" (listing stopped after %d: the next sector is disk %d track %d's sector %d, "
                   "listed there)",
                   count, at.disk, at.track, at.sector);
    }
    out.Put('\n');
}

void WriteDisk(const DiskInfo& disk, Output& out) {
    const std::int32_t index = disk.index;
    if (disk.headerRead) {
        out.Printf("disk %d: offset %d\n", index, disk.offset);
        out.Printf("disk %d: size %d\n", index, disk.size);
        const char* media = MediaName(disk.mediaType);
        out.Printf("disk %d: media type 0x%02X%s%s\n", index, disk.mediaType,
                   media != nullptr ? " " : "", media != nullptr ? media : "");
        out.Printf("disk %d: name ", index);
        WriteName(disk.name, out);
        out.Printf("\ndisk %d: tracks present %d\n", index, disk.tracksPresent);
    } else {
        out.Printf("disk %d: header cannot be read\n", index);
    }
    WriteVerdict(disk, out);
    if (!disk.tracksListed) {
        return;
    }
    if (disk.sameAs >= 0) {
        out.Printf("disk %d: tracks: as disk %d, which starts at the same offset\n", index,
                   disk.sameAs);
        return;
    }
    out.Printf("disk %d: tracks:\n", index);
    for (const TrackIds& track : disk.tracks) {
        WriteTrack(track, out);
    }
}

void WriteCheck(const CheckResult& check, Output& out) {
    for (const Finding& finding : check.findings) {
        out.Printf("check: %s%s\n", FindingPlace(finding).c_str(), finding.text.c_str());
    }
    out.Printf("check: %d anomal%s, %d note%s", check.anomalies, check.anomalies == 1 ? "y" : "ies",
               check.notes, check.notes == 1 ? "" : "s");
    if (check.unlisted > 0) {
        out.Printf(" (%d not listed: at most %d are listed a disk)", check.unlisted,
                   kMaxListedFindings);
    }
    out.Put('\n');
}

} // namespace

void WriteEscaped(const std::string& bytes, Output& out) {
    out.PutShiftJis(EscapeText(bytes, TextKind::ShiftJis).c_str());
}

std::string FindingPlace(const Finding& finding) {
    std::string place = finding.anomaly ? "anomaly: " : "note: ";
    place += finding.disk >= 0 ? "disk " + std::to_string(finding.disk) + ": " : "image: ";
    if (finding.track >= 0) {
        place += "track " + std::to_string(finding.track) + ": ";
    }
    if (finding.position >= 0) {
        place += "sector " + std::to_string(finding.position);
        place += finding.r >= 0 ? " (R " + std::to_string(finding.r) + "): " : ": ";
    }
    return place;
}

void WriteTextReport(const ImageReport& report, Output& out) {
    out.Put("image: ");
    // The path is the system's text, shown as typed; only what could drive the terminal, and
    // bytes that are no UTF-8, are escaped.
    out.Put(EscapeText(report.path, TextKind::System));
    out.Put('\n');
    if (!report.notD88.empty()) {
        out.Printf("%s\n", NotD88Text(report.notD88).c_str());
    }
    out.Printf("disks: %d\n", report.diskCount);
    for (const DiskInfo& disk : report.disks) {
        WriteDisk(disk, out);
    }
    if (report.checked) {
        WriteCheck(report.check, out);
    }
}
