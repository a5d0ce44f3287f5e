#include "TextReport.h"

#include "Check.h"
#include "D88Format.h"
#include "DiskSet.h"
#include "Escape.h"
#include "Format.h"
#include "ShiftJis.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

namespace {

// A file's path between the listing's quotes: its quote and backslash as \" and \\, as a disk's
// name's are, so that a name cannot end the quotes and forge the rest of the line. The system's
// text escapes a backslash itself where it is shown escaped, and never makes a quote.
std::string QuotedFilePath(const std::string& path) {
    std::string raw;
    for (const char ch : path) {
        raw += ch == '\\' && !kBackslashShownEscaped ? std::string("\\\\") : std::string(1, ch);
    }
    std::string quoted = "\"";
    for (const char ch : EscapeText(raw, TextKind::System)) {
        quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    }
    return quoted + '"';
}

// Writes whole lines, each after the prefix: the report's pieces are formatted here and go to
// the stream a line at a time.
class Lines {
public:
    Lines(Output& out, std::string prefix) : m_out(out), m_prefix(std::move(prefix)) {}
    // Sends a last line that got no line feed. The Output is held by reference and must outlive
    // this object.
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
    // A piece may hold no line feed, one or several. "\ndisk 0: tracks present 80\n" ends the line
    // begun before it and then writes a whole one.
    void Add(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            m_line += text[i];
            if (text[i] == '\n') {
                Emit();
            }
        }
    }
    void Emit() {
        // Keeps the destructor from writing a bare prefix when the last line is already out. A
        // blank line still counts as text, since it holds its line feed.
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

// Why the identification sector cannot be read, as the check says it where it sees the same.
std::string IdFailureText(const DiskInfo& disk) {
    switch (disk.d88cut.idFailure) {
    case IdFailure::TrackCutOff:
        if (disk.d88cut.idTrackSectors == 0) {
            return Format("track %d's first sector header cut off by the end of the file",
                          kIdSectorTrack);
        }
        return Format("track %d cut off by the end of the file after %d sector%s", kIdSectorTrack,
                      disk.d88cut.idTrackSectors, disk.d88cut.idTrackSectors == 1 ? "" : "s");
    case IdFailure::HeaderUnreadable:
        return "its disk header cannot be read";
    case IdFailure::TrackAbsent:
        return Format("track %d absent", kIdSectorTrack);
    case IdFailure::NoSuchSector:
        return Format("no sector C %d H %d R %d N %d in track %d", kIdSectorCylinder, kIdSectorHead,
                      kIdSectorRecord, kIdSectorSizeCode, kIdSectorTrack);
    case IdFailure::DataCutOff:
        return Format("sector C %d H %d R %d N %d cut off by the end of the file",
                      kIdSectorCylinder, kIdSectorHead, kIdSectorRecord, kIdSectorSizeCode);
    case IdFailure::TooFewBytes:
    case IdFailure::None:
        break;
    }
    return Format("only %d of %d bytes stored", disk.d88cut.idStored, kIdSectorLength);
}

// What a sector's header marks it with, in a few words: "data CRC error", "deleted", or both
// joined by "and".
std::string MarkText(const SectorFlag& flag) {
    std::string text;
    if (flag.status != 0) {
        text = StatusText(flag.status);
    }
    if (flag.deleted != 0) {
        text += text.empty() ? "" : " and ";
        text += flag.deleted == d88::kDeletedMark ? std::string("deleted")
                                                  : Format("deleted 0x%02X", flag.deleted);
    }
    return text;
}

// The sectors of `flags` marked bad, by mark in the order met: "1 sector marked data CRC error
// (track 72 R 9)", "2 sectors marked deleted (track 73 R 1, track 73 R 2)"; empty when none is.
std::string MarksText(const std::vector<SectorFlag>& flags) {
    std::vector<std::string> marks;
    for (const SectorFlag& flag : flags) {
        if (IsMarkedBad(flag) &&
            std::find(marks.begin(), marks.end(), MarkText(flag)) == marks.end()) {
            marks.push_back(MarkText(flag));
        }
    }
    std::string text;
    for (const std::string& mark : marks) {
        std::string places;
        std::int32_t count = 0;
        for (const SectorFlag& flag : flags) {
            if (IsMarkedBad(flag) && MarkText(flag) == mark) {
                places += (count++ == 0 ? "" : ", ") + std::string("track ") +
                          std::to_string(flag.track) + " R " + std::to_string(flag.r);
            }
        }
        text += (text.empty() ? "" : ", ") + std::to_string(count) +
                (count == 1 ? " sector" : " sectors") + " marked " + mark + " (" + places + ")";
    }
    return text;
}

// A count with its thousands grouped by commas, as people read a size: 1,261,568.
std::string Grouped(std::uint32_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// What the summary says a disk is: "2HD, 1,261,568 bytes".
std::string DiskKind(const DiskInfo& disk) {
    if (!disk.headerRead) {
        return "header unreadable";
    }
    const char* media = d88::MediaTypeName(disk.mediaType);
    return (media != nullptr ? std::string(media) : Format("media type 0x%02X", disk.mediaType)) +
           ", " + Grouped(disk.size) + (disk.size == 1 ? " byte" : " bytes");
}

// The disks' kinds in parentheses: one for all when they are alike, else each by its index.
std::string DiskKinds(const ImageReport& report) {
    if (report.disks.empty()) {
        return std::string();
    }
    const std::string first = DiskKind(report.disks.front());
    bool alike = true;
    for (const DiskInfo& disk : report.disks) {
        alike = alike && DiskKind(disk) == first;
    }
    if (alike) {
        return " (" + first + (report.disks.size() > 1 ? " each" : "") + ")";
    }
    std::string kinds;
    for (const DiskInfo& disk : report.disks) {
        kinds += (kinds.empty() ? " (" : "; ") + std::string("disk ") + std::to_string(disk.index) +
                 ": " + DiskKind(disk);
    }
    return kinds + ")";
}

// Writes one line a flag, with `what` naming the thing the sector belongs to: "disk 0: d88cut:
// identification sector: track 3 R 1: data CRC error". An empty list writes nothing.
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
        out.Printf("cut, %d bytes", file.length);
        if (!file.cutInFull) {
            out.Printf(", but %s", MarksText(file.flags).c_str());
        }
        out.Put('\n');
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
        out.Put(IdFailureText(disk));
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

const char* FileTypeText(dfs::Type type) {
    switch (type) {
    case dfs::Type::Basic:
        return "BASIC";
    case dfs::Type::Ascii:
        return "ASCII";
    case dfs::Type::Binary:
        return "machine code";
    case dfs::Type::Folder:
        return "folder";
    case dfs::Type::Data:
        break;
    }
    return "data";
}

// --files: the disk's file system and its files in directory order, a folder's after it, each
// by its path in it.
void WriteFileSystem(const DiskInfo& disk, Lines& out) {
    const std::int32_t index = disk.index;
    if (!disk.fileSystem) {
        out.Printf("disk %d: file system: none recognised\n", index);
        return;
    }
    const dfs::FileSystem& fs = *disk.fileSystem;
    if (!fs.sound) {
        out.Printf("disk %d: file system %s, unsound: %s\n", index, dfs::KindTitle(fs.kind),
                   fs.findings.empty() ? "" : fs.findings.front().text.c_str());
        return;
    }
    out.Printf("disk %d: file system %s: %llu file%s, %lld bytes free\n", index,
               dfs::KindTitle(fs.kind), static_cast<unsigned long long>(fs.files.size()),
               fs.files.size() == 1 ? "" : "s", static_cast<long long>(fs.freeBytes));
    for (std::size_t i = 0; i < fs.files.size(); ++i) {
        const dfs::File& file = fs.files[i];
        out.Printf("disk %d: file %s", index, QuotedFilePath(dfs::FilePath(fs, i)).c_str());
        if (file.type != dfs::Type::Folder) {
            out.Printf(" %lld bytes,", static_cast<long long>(file.size));
        }
        out.Printf(" %s", FileTypeText(file.type));
        if (file.addresses) {
            out.Printf(", load 0x%04X start 0x%04X", static_cast<unsigned>(file.load),
                       static_cast<unsigned>(file.start));
        }
        out.Put(file.readOnly ? ", read-only" : "");
        out.Put(file.hidden ? ", hidden" : "");
        out.Put(file.system && !file.hidden ? ", system" : "");
        if (file.date.present) {
            const dfs::Date& d = file.date;
            out.Printf(", %04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                       d.second);
        }
        out.Put(file.damaged ? ", damaged (--check says how)" : "");
        out.Put('\n');
    }
}

void WriteDisk(const DiskInfo& disk, Lines& out) {
    const std::int32_t index = disk.index;
    if (disk.headerRead) {
        out.Printf("disk %d: offset %d\n", index, disk.offset);
        out.Printf("disk %d: size %u\n", index, static_cast<unsigned>(disk.size));
        const char* media = d88::MediaTypeName(disk.mediaType);
        out.Printf("disk %d: media type 0x%02X%s%s\n", index, disk.mediaType,
                   media != nullptr ? " " : "", media != nullptr ? media : "");
        out.Printf("disk %d: write protect 0x%02X%s\n", index, disk.writeProtect,
                   disk.writeProtect == d88::kWriteProtectOn    ? " on"
                   : disk.writeProtect == d88::kWriteProtectOff ? " off"
                                                                : "");
        out.Printf("disk %d: name ", index);
        WriteName(disk.name, out);
        out.Printf("\ndisk %d: tracks present %d\n", index, disk.tracksPresent);
    } else {
        out.Printf("disk %d: header cannot be read\n", index);
    }
    WriteVerdict(disk, out);
    if (disk.filesListed) {
        WriteFileSystem(disk, out);
    }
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
    // Each part is left out when its number is negative, except the disk: -1 there means the whole
    // file and gives "image: ".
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

// "; check: A anomalies, N notes" after the summary of a checked image.
std::string SummaryCheckCounts(const ImageReport& report) {
    return report.checked ? "; " + CheckCounts(report.check) : std::string();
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
    // Goes straight to the Output before any prefixed line, so it never carries the prefix.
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
    // Independent of the branch above: a file that is no D88 image still gets its check lines if
    // it was checked.
    if (report.checked) {
        WriteCheck(report.check, lines);
    }
}

std::string SummaryText(const ImageReport& report) {
    if (!report.notD88.empty()) {
        return NotD88Text(report.notD88) + SummaryCheckCounts(report);
    }
    std::string text = "D88 image, " + std::to_string(report.diskCount) +
                       (report.diskCount == 1 ? " disk" : " disks") + DiskKinds(report);
    const char* separator = ": ";
    std::int32_t diskACount = 0;
    for (const DiskInfo& disk : report.disks) {
        const Verdict verdict = disk.d88cut.verdict;
        if (verdict == Verdict::DiskA || verdict == Verdict::DiskB || verdict == Verdict::DiskC) {
            text += separator + std::string("Disk ") + static_cast<char>(disk.d88cut.signature[1]) +
                    " (disk " + std::to_string(disk.index) + ")";
            separator = ", ";
            diskACount += verdict == Verdict::DiskA && disk.sameAs < 0 ? 1 : 0;
        }
    }
    if (*separator == ':') {
        text += ", no disk of the set";
    }
    // Then each disk's own parts in disk order: a damaged identification sector, the walk's
    // end (after which no disk has parts), each Disk A's verdict.
    for (const DiskInfo& disk : report.disks) {
        if (disk.sameAs >= 0) {
            continue; // said of the earlier disk
        }
        const IdSector id = IdSectorState(disk.d88cut);
        for (const SectorFlag& flag : disk.d88cut.idFlags) {
            if (IsMarkedBad(flag)) {
                text += "; disk " + std::to_string(disk.index) +
                        "'s identification sector marked " + MarkText(flag);
                break; // one sector
            }
        }
        if (disk.d88cut.verdict == Verdict::IdUnreadable) {
            text += "; d88cut's walk ends at disk " + std::to_string(disk.index) + " (";
            if (id == IdSector::None) {
                text += "no identification sector";
            } else if (id == IdSector::Damaged) {
                text += "identification sector damaged: " + IdFailureText(disk);
            } else {
                text += IdFailureText(disk);
            }
            text += ")";
        }
        if (disk.d88cut.verdict != Verdict::DiskA) {
            continue;
        }
        text += "; Disk A";
        if (diskACount > 1) {
            text += " (disk " + std::to_string(disk.index) + ")";
        }
        if (AllCutInFull(disk.d88cut)) {
            text += " cut in full";
            continue;
        }
        const char* next = " not cut in full: ";
        for (const FileInfo& file : disk.d88cut.files) {
            if (file.cutInFull) {
                continue;
            }
            text += next + file.name;
            next = ", ";
            // The words every rendering and the check use; "cut" for a file cut from a marked
            // sector, whose marks follow.
            text +=
                " " + (file.result == FileResult::Cut ? std::string("cut") : ShortfallText(file));
            const std::string marks = MarksText(file.flags);
            if (!marks.empty()) {
                text += ", " + marks;
            }
        }
    }
    for (const DiskInfo& disk : report.disks) {
        if (disk.fileSystem && disk.sameAs < 0) {
            const dfs::FileSystem& fs = *disk.fileSystem;
            text += Format("; disk %d %s", disk.index, dfs::KindTitle(fs.kind));
            if (fs.sound) {
                text += Format(", %llu file%s", static_cast<unsigned long long>(fs.files.size()),
                               fs.files.size() == 1 ? "" : "s");
            } else {
                text += ", unsound";
            }
        }
    }
    return text + SummaryCheckCounts(report);
}

void WriteSummaryLine(const ImageReport& report, Output& out) {
    out.Put(EscapeText(report.path, TextKind::System) + ": ");
    out.Put(SummaryText(report));
    out.Put("\n");
}
