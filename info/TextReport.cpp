#include "TextReport.h"

#include "Check.h"
#include "D88Format.h"
#include "DiskSet.h"
#include "Escape.h"
#include "Format.h"
#include "ShiftJis.h"

#include <cstdarg>
#include <cstring>
#include <utility>

namespace {

// Writes whole lines, each after the prefix: the report's pieces are formatted here and go to
// the stream a line at a time.
class Lines {
public:
    Lines(Output& out, std::string prefix) : m_out(out), m_prefix(std::move(prefix)) {}
    ~Lines() { Emit(); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    void Put(const std::string& text) { Add(text.data(), text.size()); }
    void Put(const char* text) { Add(text, std::strlen(text)); }
    void Put(char ch) { Add(&ch, 1); }
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    Printf(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        FormatV(m_formatted, format, args);
        va_end(args);
        Add(m_formatted.data(), m_formatted.size());
    }

private:
    void Add(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            m_line += text[i];
            if (text[i] == '\n') {
                Emit();
            }
        }
    }
    void Emit() {
        if (!m_line.empty()) {
            m_out.Put(m_prefix);
            m_out.Put(m_line);
            m_line.clear();
        }
    }

    Output& m_out;
    std::string m_prefix;
    std::string m_line;
    std::string m_formatted; // Printf's text, its room kept from one call to the next
};

void WriteName(const std::string& name, Lines& out) {
    out.Put('"'); // so that leading or trailing spaces show
    out.Put(DiskNameText(name));
    out.Put('"');
}

void WriteIdFailure(const DiskInfo& disk, Lines& out) {
    switch (disk.d88cut.idFailure) {
    case IdFailure::HeaderUnreadable:
        out.Put("its disk header cannot be read");
        break;
    case IdFailure::TrackAbsent:
        out.Printf("track %d absent", kIdSectorTrack);
        break;
    case IdFailure::NoSuchSector:
        out.Printf("no sector C %d H %d R %d N %d in track %d", kIdSectorCylinder, kIdSectorHead,
                   kIdSectorRecord, kIdSectorSizeCode, kIdSectorTrack);
        break;
    case IdFailure::DataCutOff:
        out.Printf("sector C %d H %d R %d N %d cut off by the end of the file", kIdSectorCylinder,
                   kIdSectorHead, kIdSectorRecord, kIdSectorSizeCode);
        break;
    case IdFailure::TooFewBytes:
    case IdFailure::None:
        out.Printf("only %d of %d bytes stored", disk.d88cut.idStored, kIdSectorLength);
        break;
    }
}

void WriteFlags(std::int32_t disk, const char* what, const std::vector<SectorFlag>& flags,
                Lines& out) {
    for (const SectorFlag& flag : flags) {
        out.Printf("disk %d: d88cut: %s: track %d R %d: %s\n", disk, what, flag.track, flag.r,
                   FlagText(flag).c_str());
    }
}

void WriteFile(std::int32_t disk, const FileInfo& file, Lines& out) {
    out.Printf("disk %d: d88cut: %s: ", disk, file.name.c_str());
    switch (file.result) {
    case FileResult::Cut:
        out.Printf("cut, %d bytes\n", file.length);
        break;
    case FileResult::FirstSectorUnreadable:
    case FileResult::Short:
        out.Put("not cut, " + ShortfallText(file) + "\n");
        break;
    }
    WriteFlags(disk, file.name.c_str(), file.flags, out);
}

void WriteVerdict(const DiskInfo& disk, Lines& out) {
    const std::int32_t index = disk.index;
    switch (disk.d88cut.verdict) {
    case Verdict::NotReached:
        out.Printf("disk %d: d88cut: not reached, its walk ends at disk %d\n", index,
                   disk.d88cut.walkEnd);
        return;
    case Verdict::IdUnreadable:
        out.Printf("disk %d: d88cut: identification sector unreadable (", index);
        WriteIdFailure(disk, out);
        out.Put("): the walk ends here\n");
        break;
    case Verdict::NoSignature:
        out.Printf("disk %d: d88cut: no known signature (sector begins %02X %02X)\n", index,
                   disk.d88cut.signature[0], disk.d88cut.signature[1]);
        break;
    case Verdict::DiskA:
    case Verdict::DiskB:
    case Verdict::DiskC:
        out.Printf("disk %d: d88cut: Disk %c\n", index,
                   static_cast<char>(disk.d88cut.signature[1]));
        break;
    }
    WriteFlags(index, "identification sector", disk.d88cut.idFlags, out);
    for (const FileInfo& file : disk.d88cut.files) {
        WriteFile(index, file, out);
    }
}

// A track's own size code: the N most of its listed sectors have, of those tied the one met
// first. Formats other than the set's (PC-98 2HD: N 3 throughout) have their own, and only a
// sector that differs from it is marked.
std::int32_t TrackSizeCode(const TrackIds& track) {
    std::int32_t counts[256] = {};
    for (std::size_t at = d88::kIdNOffset; at < track.ids.size(); at += d88::kIdSize) {
        ++counts[track.ids[at]];
    }
    if (track.ids.empty()) {
        return kDiskASizeCode;
    }
    std::int32_t own = track.ids[d88::kIdNOffset];
    for (std::size_t at = d88::kIdNOffset; at < track.ids.size(); at += d88::kIdSize) {
        if (counts[track.ids[at]] > counts[own]) {
            own = track.ids[at];
        }
    }
    return own;
}

void WriteTrack(std::int32_t disk, const TrackIds& track, Lines& out) {
    const auto count = static_cast<std::int32_t>(track.ids.size() / d88::kIdSize);
    const ListedAt& at = track.listedAt;
    if (track.stopped && count == 0) {
        const bool several = track.lastTrack != track.track;
        out.Printf("disk %d: track%s %d", disk, several ? "s" : "", track.track);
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
    out.Printf("disk %d: track %d: %s%d sector%s", disk, track.track,
               track.cut || track.stopped ? "more than " : "", count, count == 1 ? "" : "s");
    // The set's 256-byte sectors go unsaid; another size is said once for the track.
    const std::int32_t ownN = TrackSizeCode(track);
    if (ownN != kDiskASizeCode) {
        out.Printf(" of N %d", ownN);
    }
    out.Put(':');
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* id = track.ids.data() + d88::kIdSize * i;
        out.Printf(" %d", id[d88::kIdROffset]);
        // C and H only where they are not the ones the track index implies, N where it is not
        // the track's own.
        const bool otherC = id[d88::kIdCOffset] != d88::TrackCylinder(track.track);
        const bool otherH = id[d88::kIdHOffset] != d88::TrackHead(track.track);
        const bool otherN = id[d88::kIdNOffset] != ownN;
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
    if (track.reportFull) {
        out.Printf(" (listing cut after %d: a report lists at most %d sectors)", count,
                   kMaxReportRecords);
    } else if (track.cut) {
        out.Printf(" (listing cut after %d: the sector counts never end the track)", count);
    } else if (track.stopped) {
        out.Printf(" (listing stopped after %d: the next sector is disk %d track %d's sector %d, "
                   "listed there)",
                   count, at.disk, at.track, at.sector);
    }
    out.Put('\n');
}

void WriteDisk(const DiskInfo& disk, Lines& out) {
    const std::int32_t index = disk.index;
    if (disk.headerRead) {
        out.Printf("disk %d: offset %d\n", index, disk.offset);
        out.Printf("disk %d: size %u\n", index, static_cast<unsigned>(disk.size));
        const char* media = d88::MediaTypeName(disk.mediaType);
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
        WriteTrack(index, track, out);
    }
}

// "anomaly: disk 0: track 5: sector 3 (R 4): " for a finding.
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

// "check: 2 anomalies, 1 note", the check's count in the report and the summary line.
std::string CheckCounts(const CheckResult& check) {
    return Format("check: %d anomal%s, %d note%s", check.anomalies,
                  check.anomalies == 1 ? "y" : "ies", check.notes, check.notes == 1 ? "" : "s");
}

void WriteCheck(const CheckResult& check, Lines& out) {
    for (const Finding& finding : check.findings) {
        out.Printf("check: %s%s\n", FindingPlace(finding).c_str(), finding.text.c_str());
    }
    out.Put(CheckCounts(check));
    if (check.unlisted > 0) {
        out.Printf(" (%d not listed: at most %d are listed a disk)", check.unlisted,
                   kMaxListedFindings);
    }
    out.Put('\n');
}

} // namespace

std::string DiskNameText(const std::string& bytes) {
    // What the escaping leaves is ASCII and whole characters of code page 932, which decode.
    const std::string escaped = EscapeText(bytes, TextKind::ShiftJis);
    return ShiftJisToUtf8(reinterpret_cast<const std::uint8_t*>(escaped.data()), escaped.size());
}

void WriteTextReport(const ImageReport& report, bool prefixed, Output& out) {
    // The path is the system's text, shown as typed; only what could drive the terminal, and
    // bytes that are no UTF-8, are escaped.
    const std::string path = EscapeText(report.path, TextKind::System);
    out.Put("image: " + path + "\n");
    Lines lines(out, prefixed ? path + ": " : std::string());
    if (!report.notD88.empty()) {
        // The reader still makes a disk of the first 688 bytes, but it is none: what it says
        // would be fields read from other data. --json has them, for who wants to see.
        lines.Printf("%s\n", NotD88Text(report.notD88).c_str());
    } else {
        lines.Printf("disks: %d\n", report.diskCount);
        for (const DiskInfo& disk : report.disks) {
            WriteDisk(disk, lines);
        }
    }
    if (report.checked) {
        WriteCheck(report.check, lines);
    }
}

void WriteSummaryLine(const ImageReport& report, Output& out) {
    out.Put(EscapeText(report.path, TextKind::System) + ": ");
    Lines line(out, std::string());
    if (!report.notD88.empty()) {
        line.Put(NotD88Text(report.notD88));
    } else {
        line.Printf("D88 image, %d disk%s", report.diskCount, report.diskCount == 1 ? "" : "s");
        const char* separator = ": ";
        std::int32_t diskACount = 0;
        for (const DiskInfo& disk : report.disks) {
            const Verdict verdict = disk.d88cut.verdict;
            if (verdict == Verdict::DiskA || verdict == Verdict::DiskB ||
                verdict == Verdict::DiskC) {
                line.Printf("%sDisk %c (disk %d)", separator,
                            static_cast<char>(disk.d88cut.signature[1]), disk.index);
                separator = ", ";
                diskACount += verdict == Verdict::DiskA && disk.sameAs < 0 ? 1 : 0;
            }
        }
        if (*separator == ':') {
            line.Put(", no disk of the set");
        }
        for (const DiskInfo& disk : report.disks) {
            if (disk.d88cut.verdict == Verdict::IdUnreadable) {
                line.Printf("; d88cut's walk ends at disk %d (identification sector unreadable)",
                            disk.index);
            }
            if (disk.d88cut.verdict != Verdict::DiskA || disk.sameAs >= 0) {
                continue;
            }
            line.Put("; Disk A");
            if (diskACount > 1) {
                line.Printf(" (disk %d)", disk.index);
            }
            const char* next = " not cut in full: ";
            for (const FileInfo& file : disk.d88cut.files) {
                if (file.result != FileResult::Cut) {
                    line.Put(next + file.name + " " + ShortfallText(file));
                    next = ", ";
                }
            }
            if (*next != ',') {
                line.Put(" cut in full");
            }
        }
    }
    if (report.checked) {
        line.Put("; " + CheckCounts(report.check));
    }
    line.Put('\n');
}
