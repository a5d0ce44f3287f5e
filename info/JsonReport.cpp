/*
 * Renders a gathered report as JSON: the whole report, a one-line summary, or a one-line document
 * for an image that could not be handled. The three entry points share one opening, which leaves
 * the top object open, so each closes it and then calls Finish. In between, small writers add
 * members to the one JsonWriter in the order of the calls, and that order is the document's
 * layout. A key has to be followed by exactly one value, so a writer that has nothing to say still
 * writes null after its key. Enum values go out as fixed words that programs match on, while
 * sentences for people come from text functions declared in other headers.
 */
#include "JsonReport.h"

#include "ArchiveReader.h"
#include "Check.h"
#include "D88Format.h"
#include "Format.h"
#include "JsonWriter.h"
#include "ShiftJis.h"
#include "TextReport.h"
#include "Utf8.h"

namespace {

// The version of the document's layout (info/d88info.schema.json): adding a member keeps it;
// removing, renaming or retyping one raises it.
constexpr std::int32_t kFormatVersion = 1;

// Two uppercase digits a byte, high half first: the bytes 0x82 0xA0 give "82A0", and an empty
// string gives an empty one.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char ch : bytes) {
        // Where char is signed, 0x82 would be negative and index before the table; as unsigned
        // char it gives digits 8 and 2.
        const auto byte = static_cast<unsigned char>(ch);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

// These words are part of the document's layout, so changing one breaks programs that compare it.
// The switch has no default, which lets a compiler warn about an enumerator added later; the
// return after it serves NotReached.
const char* VerdictKey(Verdict verdict) {
    switch (verdict) {
    case Verdict::DiskA:
        return "disk-a";
    case Verdict::DiskB:
        return "disk-b";
    case Verdict::DiskC:
        return "disk-c";
    case Verdict::NoSignature:
        return "no-signature";
    case Verdict::IdUnreadable:
        return "id-unreadable";
    case Verdict::NotReached:
        break;
    }
    return "not-reached";
}

// None has no word: it gives nullptr, which OptionalString turns into null.
const char* IdFailureKey(IdFailure failure) {
    switch (failure) {
    case IdFailure::HeaderUnreadable:
        return "header-unreadable";
    case IdFailure::TrackAbsent:
        return "track-absent";
    case IdFailure::NoSuchSector:
        return "no-such-sector";
    case IdFailure::TooFewBytes:
        return "too-few-bytes";
    case IdFailure::DataCutOff:
        return "data-cut-off";
    case IdFailure::TrackCutOff:
        return "track-cut-off";
    case IdFailure::None:
        break;
    }
    return nullptr;
}

// What the identification sector is (IdSectorState); nullptr where the walk never reads it.
const char* IdSectorKey(IdSector id) {
    switch (id) {
    case IdSector::Read:
        return "read";
    case IdSector::MarkedBad:
        return "marked-bad";
    case IdSector::None:
        return "none";
    case IdSector::Damaged:
        return "damaged";
    case IdSector::HeaderUnreadable:
        return "header-unreadable";
    case IdSector::NotReached:
        break;
    }
    return nullptr;
}

// "cut" says that all the wanted bytes were delivered, even if a sector among them is marked bad;
// cut_in_full is the stricter answer. "short" means some bytes came, but fewer than wanted.
const char* FileResultKey(FileResult result) {
    switch (result) {
    case FileResult::Cut:
        return "cut";
    case FileResult::FirstSectorUnreadable:
        return "first-sector-unreadable";
    case FileResult::Short:
        break;
    }
    return "short";
}

// Writes the key either way, with null for a missing text, so a reader finds the member in place
// and need not tell absent from empty.
void OptionalString(JsonWriter& json, const char* key, const char* text) {
    if (text != nullptr) {
        json.Member(key, text);
    } else {
        json.NullMember(key);
    }
}

// `value` is ignored when `present` is false, so callers may pass a field that was never filled or
// still holds -1.
void OptionalNumber(JsonWriter& json, const char* key, bool present, std::int32_t value) {
    if (present) {
        json.Member(key, value);
    } else {
        json.NullMember(key);
    }
}

// The sectors that ReadRun noted for a status, a deleted mark or an odd data size. An empty array
// means that it noted none.
void WriteFlags(JsonWriter& json, const char* key, const std::vector<SectorFlag>& flags) {
    json.Key(key);
    json.BeginArray();
    for (const SectorFlag& flag : flags) {
        json.BeginObject();
        json.Member("track", flag.track);
        json.Member("r", flag.r);
        json.Member("status", flag.status);
        // Status 0 has nothing to name, so it gives null.
        OptionalString(json, "status_name",
                       flag.status != 0 ? d88::StatusName(flag.status) : nullptr);
        json.Member("deleted", flag.deleted);
        json.Member("data_size", flag.dataSize);
        // The size that the N of the run's first ID calls for, 128 << N: with N = 1 it is 256, and
        // a sector storing 128 bytes shows 128 against 256.
        json.Member("nominal_size", flag.nominal);
        json.Member("marked_bad", IsMarkedBad(flag));
        json.Member("text", FlagText(flag));
        json.EndObject();
    }
    json.EndArray();
}

// GatherVerdict fills this list for Disk A alone, so other disks get an empty array. track, c, h
// and r say where the file's run starts.
void WriteFiles(JsonWriter& json, const std::vector<FileInfo>& files) {
    json.Key("files");
    json.BeginArray();
    for (const FileInfo& file : files) {
        json.BeginObject();
        json.Member("name", file.name);
        json.Member("result", FileResultKey(file.result));
        json.Member("cut_in_full", file.cutInFull);
        json.Member("length", file.length);
        json.Member("wanted", file.wanted);
        // The bytes the run delivered before it ended; equal to wanted when the result is "cut",
        // and 0 when the first sector could not be read.
        json.Member("readable", file.readable);
        json.Member("track", file.track);
        json.Member("c", file.c);
        json.Member("h", file.h);
        json.Member("r", file.r);
        WriteFlags(json, "flags", file.flags);
        json.EndObject();
    }
    json.EndArray();
}

// The same members whatever the verdict, with null where one does not apply. An identification
// sector that stores 1 byte too few to use gives sector_begins null, id_failure "too-few-bytes",
// its stored count in id_bytes_stored, and walk_ends_at null.
void WriteVerdict(JsonWriter& json, const DiskVerdict& disk) {
    json.Key("d88cut");
    json.BeginObject();
    json.Member("verdict", VerdictKey(disk.verdict));
    // The signature is filled after a run that delivered bytes. For the other two verdicts it
    // still holds its initial zeros, which would pass for two bytes read from the disk.
    const bool read = disk.verdict != Verdict::NotReached && disk.verdict != Verdict::IdUnreadable;
    json.Key("sector_begins");
    if (read) {
        json.BeginArray();
        json.Number(disk.signature[0]);
        json.Number(disk.signature[1]);
        json.EndArray();
    } else {
        json.Null();
    }
    const bool failed = disk.verdict == Verdict::IdUnreadable;
    OptionalString(json, "id_failure", failed ? IdFailureKey(disk.idFailure) : nullptr);
    OptionalNumber(json, "id_bytes_stored", failed && disk.idFailure == IdFailure::TooFewBytes,
                   disk.idStored);
    // Given for the disks after the one that ended the walk; that disk itself has null here and
    // its reason in id_failure.
    OptionalNumber(json, "walk_ends_at", disk.verdict == Verdict::NotReached, disk.walkEnd);
    OptionalString(json, "id_sector", IdSectorKey(IdSectorState(disk)));
    WriteFlags(json, "id_sector_flags", disk.idFlags);
    WriteFiles(json, disk.files);
    json.EndObject();
}

// Tracks without sectors are left out by GatherTracks, so the entries' numbers can have gaps and
// readers must go by "track", not by the place in the array.
void WriteTracks(JsonWriter& json, const DiskInfo& disk) {
    json.Key("tracks");
    if (disk.sameAs >= 0) {
        json.Null(); // as the earlier disk at the same offset
        return;
    }
    json.BeginArray();
    for (const TrackIds& track : disk.tracks) {
        json.BeginObject();
        json.Member("track", track.track);
        // Above "track" when consecutive tracks share an entry: if tracks 5 to 9 all start at one
        // record listed before, there is one entry with track 5, last_track 9 and no sectors.
        json.Member("last_track", track.lastTrack);
        // True when the listing ended at the limit for a track or for the whole report. Ending at
        // a record listed before is not a cut; listed_before tells that.
        json.Member("cut", track.cut);
        json.Key("sectors");
        json.BeginArray();
        // The IDs lie end to end, kIdSize bytes each. Testing the end of the ID, not its start,
        // keeps the four reads below inside the vector.
        for (std::size_t i = 0; i + d88::kIdSize <= track.ids.size(); i += d88::kIdSize) {
            json.BeginObject();
            json.Member("c", std::int32_t{track.ids[i + d88::kIdCOffset]});
            json.Member("h", std::int32_t{track.ids[i + d88::kIdHOffset]});
            json.Member("r", std::int32_t{track.ids[i + d88::kIdROffset]});
            json.Member("n", std::int32_t{track.ids[i + d88::kIdNOffset]});
            json.EndObject();
        }
        json.EndArray();
        json.Key("listed_before");
        // The sectors above are those before the meeting point; the rest is found in the listing
        // named here, from its entry number `sector`, counted from 0.
        if (track.stopped) {
            json.BeginObject();
            json.Member("disk", track.listedAt.disk);
            json.Member("track", track.listedAt.track);
            json.Member("sector", track.listedAt.sector);
            json.EndObject();
        } else {
            json.Null();
        }
        json.EndObject();
    }
    json.EndArray();
}

const char* FileTypeKey(dfs::Type type) {
    switch (type) {
    case dfs::Type::Basic:
        return "basic";
    case dfs::Type::Ascii:
        return "ascii";
    case dfs::Type::Binary:
        return "machine-code";
    case dfs::Type::Folder:
        return "folder";
    case dfs::Type::Data:
        break;
    }
    return "data";
}

// null when no file system was recognised or the disk's header was not read. Unlike the tracks, a
// disk at an earlier one's offset repeats the listing in full, as GatherFileSystems copied it.
void WriteFileSystem(JsonWriter& json, const DiskInfo& disk) {
    json.Key("file_system");
    if (!disk.fileSystem) {
        json.Null();
        return;
    }
    const dfs::FileSystem& fs = *disk.fileSystem;
    json.BeginObject();
    json.Member("kind", dfs::KindName(fs.kind));
    json.Member("sound", fs.sound);
    json.Member("free_bytes", fs.freeBytes);
    json.Key("files");
    json.BeginArray();
    // Counted by index because FilePath takes the file's place in the list, and "folder" refers to
    // the same places: skipping or sorting files here would break both.
    for (std::size_t i = 0; i < fs.files.size(); ++i) {
        const dfs::File& file = fs.files[i];
        json.BeginObject();
        json.Key("name");
        json.BeginObject();
        json.Member("text", file.name);
        // The raw name in hex beside its text, so a program can compare the stored bytes and not
        // depend on the conversion.
        json.Member("bytes", Hex(std::string(file.rawName.begin(), file.rawName.end())));
        json.EndObject();
        json.Member("path", dfs::FilePath(fs, i));
        // The place of the containing folder in this same array. 0 is a real place, so a file
        // without a parent is told by a negative value and written as null.
        OptionalNumber(json, "folder", file.parent >= 0, file.parent);
        json.Member("size", file.size);
        json.Member("type", FileTypeKey(file.type));
        json.Member("read_only", file.readOnly);
        json.Member("hidden", file.hidden);
        json.Member("system", file.system);
        // One flag covers both addresses, so they are given together or are both null.
        if (file.addresses) {
            json.Member("load_address", std::int64_t{file.load});
            json.Member("start_address", std::int64_t{file.start});
        } else {
            json.NullMember("load_address");
            json.NullMember("start_address");
        }
        // Written as the fields stand, without a time zone: 5 March 1987, 9:07:00 gives
        // "1987-03-05T09:07:00". The fields are not range-checked here.
        if (file.date.present) {
            const dfs::Date& d = file.date;
            const std::string text = Format("%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                                            d.hour, d.minute, d.second);
            json.Member("date", text);
        } else {
            json.NullMember("date");
        }
        json.Member("damaged", file.damaged);
        json.EndObject();
    }
    json.EndArray();
    // These keep the file system's own kinds. In the check's list the same findings all carry the
    // kind "file-system".
    json.Key("findings");
    json.BeginArray();
    for (const dfs::Finding& finding : fs.findings) {
        json.BeginObject();
        json.Member("kind", finding.kind);
        json.Member("text", finding.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// What the disk's header says the disk is: its size, media type and write-protect byte, and
// whether that says protected (null for a value the format does not name).
void WriteDiskKind(JsonWriter& json, const DiskInfo& disk) {
    if (disk.headerRead) {
        // The size is an unsigned 32-bit value, so 0x80000000 and above would not fit an int32_t;
        // widened, it stays positive.
        json.Member("size", std::int64_t{disk.size});
    } else {
        json.NullMember("size");
    }
    OptionalNumber(json, "media_type", disk.headerRead, disk.mediaType);
    OptionalString(json, "media", disk.headerRead ? d88::MediaTypeName(disk.mediaType) : nullptr);
    OptionalNumber(json, "write_protect", disk.headerRead, disk.writeProtect);
    // An unread header counts as unknown too, so a write-protect field that was never filled does
    // not come out as "not protected".
    const bool known = disk.headerRead && d88::IsKnownWriteProtect(disk.writeProtect);
    if (known) {
        json.Member("write_protected", disk.writeProtect == d88::kWriteProtectOn);
    } else {
        json.NullMember("write_protected");
    }
}

// `tracks` says whether the listing was asked for. Without it there is no "tracks" member; with
// it, a disk whose header was not read has the member as null.
void WriteDisk(JsonWriter& json, const DiskInfo& disk, bool tracks) {
    json.BeginObject();
    json.Member("index", disk.index);
    json.Member("header_read", disk.headerRead);
    // null and not 0 for an unread header, since 0 is where a first disk starts.
    OptionalNumber(json, "offset", disk.headerRead, disk.offset);
    WriteDiskKind(json, disk);
    json.Key("name");
    if (disk.headerRead) {
        json.BeginObject();
        // The name's bytes as the reader gave them; the text beside it is their conversion from
        // Shift_JIS.
        json.Member("hex", Hex(disk.name));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(disk.name.data());
        json.Member("text", ShiftJisToUtf8(bytes, disk.name.size()));
        json.EndObject();
    } else {
        json.Null();
    }
    OptionalNumber(json, "tracks_present", disk.headerRead, disk.tracksPresent);
    OptionalNumber(json, "same_offset_as", disk.sameAs >= 0, disk.sameAs);
    WriteVerdict(json, disk.d88cut);
    if (tracks) {
        if (disk.tracksListed) {
            WriteTracks(json, disk);
        } else {
            json.NullMember("tracks");
        }
    }
    // Set by GatherFileSystems, so the member is missing altogether when file systems were not
    // asked for.
    if (disk.filesListed) {
        WriteFileSystem(json, disk);
    }
    json.EndObject();
}

// Findings keep the order they were added in, with those for files of Disk A after the structural
// ones.
void WriteCheck(JsonWriter& json, const CheckResult& check) {
    json.Key("check");
    json.BeginObject();
    json.Member("anomalies", check.anomalies);
    json.Member("notes", check.notes);
    json.Member("unlisted", check.unlisted);
    json.Key("findings");
    json.BeginArray();
    for (const Finding& finding : check.findings) {
        json.BeginObject();
        json.Member("severity", finding.anomaly ? "anomaly" : "note");
        json.Member("kind", finding.kind);
        // In a finding -1 means "not about one". 0 is a valid disk, track or position, hence the
        // tests for >= 0: a Disk A file not cut names its disk and leaves the other three null.
        OptionalNumber(json, "disk", finding.disk >= 0, finding.disk);
        OptionalNumber(json, "track", finding.track >= 0, finding.track);
        OptionalNumber(json, "position", finding.position >= 0, finding.position);
        OptionalNumber(json, "r", finding.r >= 0, finding.r);
        json.Member("text", finding.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// `bytes` in base64 (RFC 4648, with padding).
std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes make four digits, and a short last group is padded: the single byte 0x82 gives
    // group 0x820000, digits 32 and 32, so "gg==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1) {
            // Without the step through unsigned char, a byte from 0x80 up could be sign-extended,
            // and the OR would set bits that belong to the byte before it.
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += kDigits[(group >> 18) & 0x3F];
        out += kDigits[(group >> 12) & 0x3F];
        out += left > 1 ? kDigits[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? kDigits[group & 0x3F] : '=';
    }
    return out;
}

// The members every document begins with.
void BeginDocument(JsonWriter& json, const std::string& path) {
    // Left open on return: the caller adds its members, closes the object and calls Finish.
    json.BeginObject();
    // First, so that a program knows what it reads before it reads it.
    json.Member("format_version", kFormatVersion);
    json.Member("d88info_version", D88CUT_VERSION);
    // The path as given; JsonWriter keeps it valid UTF-8. A path that is not (a name in
    // Shift_JIS bytes) also gives its bytes, as rg's JSON does, so that a program can open it.
    json.Member("image", path);
    // Left out, not null, when the path is valid UTF-8, as "image" is then exact.
    if (!IsUtf8(path)) {
        json.Member("image_bytes", Base64(path));
    }
}

// An image from an archive: the archive's path and the member's name apart, the name as text
// and, where it is not valid UTF-8, as its bytes.
void WriteArchive(JsonWriter& json, const ImageReport& report) {
    json.Key("archive");
    if (!report.archived) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Member("path", report.source.archivePath);
    json.Key("member");
    json.BeginObject();
    json.Member("text", MemberNameText(report.source.memberName));
    // If the conversion changed nothing, the text is the name itself and hex is null; otherwise
    // the hex is the way back to the stored bytes.
    if (MemberNameText(report.source.memberName) == report.source.memberName) {
        json.NullMember("hex");
    } else {
        json.Member("hex", Hex(report.source.memberName));
    }
    json.EndObject();
    json.EndObject();
}

void WriteNotD88(JsonWriter& json, const ImageReport& report) {
    json.Key("not_a_d88_image");
    if (report.notD88.empty()) {
        json.Null();
    } else {
        json.BeginObject();
        // The text stops at the strongest three reasons; the array below holds all that were
        // found.
        json.Member("text", NotD88Text(report.notD88));
        json.Key("reasons");
        json.BeginArray();
        for (const Implausibility& reason : report.notD88) {
            json.BeginObject();
            json.Member("test", reason.test);
            json.Member("text", reason.text);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
}

} // namespace

void WriteJsonReport(const ImageReport& report, bool oneLine, Output& out) {
    JsonWriter json(out, oneLine);
    BeginDocument(json, report.path);
    WriteArchive(json, report);
    WriteNotD88(json, report);
    // Given even when the file is judged not to be a D88 image, and so are the disks: this form
    // shows what the reader made of the file. The summary leaves both out.
    json.Member("disk_count", report.diskCount);
    json.Key("disks");
    json.BeginArray();
    for (const DiskInfo& disk : report.disks) {
        WriteDisk(json, disk, report.tracksListed);
    }
    json.EndArray();
    // No "check" member at all when the check was not run, so its absence is not mistaken for a
    // check without findings.
    if (report.checked) {
        WriteCheck(json, report.check);
    }
    json.EndObject();
    json.Finish();
}

// One line whatever the caller's settings, so that documents for several images can follow one
// another, a line each.
void WriteJsonSummary(const ImageReport& report, Output& out) {
    JsonWriter json(out, true);
    BeginDocument(json, report.path);
    WriteArchive(json, report);
    json.Member("summary", SummaryText(report));
    // null marks an image that was examined; WriteJsonSummaryCannot puts an object here.
    json.NullMember("cannot");
    WriteNotD88(json, report);
    OptionalNumber(json, "disk_count", report.notD88.empty(), report.diskCount);
    json.Key("disks");
    json.BeginArray();
    // A file that is not a D88 image has no disks to speak of: what the reader makes of it is
    // other data (--json still gives it).
    if (report.notD88.empty()) {
        for (const DiskInfo& disk : report.disks) {
            json.BeginObject();
            json.Member("index", disk.index);
            json.Member("header_read", disk.headerRead);
            WriteDiskKind(json, disk);
            OptionalNumber(json, "same_offset_as", disk.sameAs >= 0, disk.sameAs);
            json.Member("verdict", VerdictKey(disk.d88cut.verdict));
            OptionalString(json, "id_sector", IdSectorKey(IdSectorState(disk.d88cut)));
            // The question has an answer for Disk A alone; elsewhere there are no files to cut,
            // and true or false would both mislead.
            const bool diskA = disk.d88cut.verdict == Verdict::DiskA;
            json.Key("cut_in_full");
            if (diskA) {
                json.Bool(AllCutInFull(disk.d88cut));
            } else {
                json.Null();
            }
            json.Key("not_cut_in_full");
            json.BeginArray();
            for (const FileInfo& file : disk.d88cut.files) {
                // Goes by cutInFull, not by the result: a file with all its bytes delivered but a
                // sector marked bad is listed here too.
                if (!file.cutInFull) {
                    json.String(file.name);
                }
            }
            json.EndArray();
            json.EndObject();
        }
    }
    json.EndArray();
    // At most one disk matches, because GatherReport marks the disks after the first unreadable
    // identification sector as not reached.
    std::int32_t walkEnd = -1;
    for (const DiskInfo& disk : report.disks) {
        if (report.notD88.empty() && disk.d88cut.verdict == Verdict::IdUnreadable) {
            walkEnd = disk.index;
        }
    }
    OptionalNumber(json, "walk_ends_at", walkEnd >= 0, walkEnd);
    // The counts alone; the findings themselves are in the full report.
    if (report.checked) {
        json.Key("check");
        json.BeginObject();
        json.Member("anomalies", report.check.anomalies);
        json.Member("notes", report.check.notes);
        json.EndObject();
    }
    json.EndObject();
    json.Finish();
}

// For an image with no report to summarise. `verb` and `reason` must not be null, as both are
// joined into the summary: "open" and "no such file" give "cannot open: no such file".
void WriteJsonSummaryCannot(const std::string& path, const char* verb, const char* reason,
                            Output& out) {
    JsonWriter json(out, true);
    BeginDocument(json, path);
    json.Member("summary", std::string("cannot ") + verb + ": " + reason);
    json.Key("cannot");
    json.BeginObject();
    json.Member("what", verb);
    json.Member("reason", reason);
    json.EndObject();
    json.NullMember("not_a_d88_image");
    json.NullMember("disk_count");
    // An empty array, not null, so a program can loop over the disks of any summary line without a
    // test first.
    json.Key("disks");
    json.BeginArray();
    json.EndArray();
    json.NullMember("walk_ends_at");
    json.EndObject();
    json.Finish();
}
