// The one description of an image that both renderings of d88info's report (text and JSON) are
// made from, so that the two cannot disagree. Gathering fills it (Gather.h); nothing here reads
// a file or prints.
#pragma once

#include "FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a sector's header says that its data cannot be trusted as the drive read it, on a sector
// d88cut reads.
struct SectorFlag {
    std::int32_t track;
    std::int32_t r;
    std::int32_t status;   // header byte 8; 0 when normal
    std::int32_t deleted;  // header byte 7; 0 when normal
    std::int32_t dataSize; // the stored data size
    std::int32_t nominal;  // 128 << N
};

// Whether a sector's header says the drive could not trust what it read: a status other than 0
// (a CRC error, a missing mark) or a deleted mark. A data size other than 128 << N is no mark:
// a larger one is read whole, a smaller one ends the run.
bool IsMarkedBad(const SectorFlag& flag);

enum class FileResult { Cut, FirstSectorUnreadable, Short };

struct FileInfo {
    std::string name;
    FileResult result;
    std::int32_t length;         // the file's length when cut
    std::int32_t wanted;         // bytes the run must deliver
    std::int32_t readable;       // bytes it does deliver
    std::int32_t track, c, h, r; // the run's first sector
    std::vector<SectorFlag> flags;
    // Cut, and from sound bytes: no sector of the run marked bad. Only then is the file as the
    // disk held it.
    bool cutInFull;
};

enum class Verdict { DiskA, DiskB, DiskC, NoSignature, IdUnreadable, NotReached };

// Why the identification sector cannot be read in full.
// DataCutOff: the sector is there, but the file ends before the bytes read from it.
// TrackCutOff: the track table has the track, but the file ends before its headers do, and
// before the identification sector's.
enum class IdFailure {
    None,
    HeaderUnreadable,
    TrackAbsent,
    NoSuchSector,
    TooFewBytes,
    DataCutOff,
    TrackCutOff
};

// What a disk's identification sector is, for the summary: a disk of another system has none
// (no sector C 39 H 1 R 16 N 1 in track 79), which is no damage; a damaged one is there but cut
// off or short, or read but marked bad.
enum class IdSector { Read, MarkedBad, None, Damaged, HeaderUnreadable, NotReached };

// A sector record that an earlier track's listing holds: the track, and the record's stored
// position in it (from 0).
struct ListedAt {
    std::int32_t disk;
    std::int32_t track;
    std::int32_t sector;
};

// The most sector records one report lists, all its disks' tracks together: a real image has
// some 5,000, a crafted one could have 2.7 million.
constexpr std::int32_t kMaxReportRecords = 65536;

struct TrackIds {
    std::int32_t track;
    // The last track this entry stands for: consecutive tracks that start at the same record
    // listed before share one. Else `track`.
    std::int32_t lastTrack;
    std::vector<std::uint8_t> ids; // C, H, R, N of each listed sector, in stored order
    bool cut;                      // more sectors follow than are listed
    bool reportFull;               // with cut: the report had listed kMaxReportRecords already
    // The listing stops before the next record, which an earlier listing holds: tracks that
    // start at one place, or run into one another, are listed once. With no ids and sector 0,
    // the track is that one.
    bool stopped;
    ListedAt listedAt; // with stopped
};

// What d88cut does with a disk, as its walk meets it.
struct DiskVerdict {
    Verdict verdict;
    std::uint8_t signature[2]; // the identification sector's first bytes, when it was read
    IdFailure idFailure;
    std::int32_t idStored;       // with TooFewBytes: the bytes stored
    std::int32_t idTrackSectors; // with TrackCutOff: the track's headers before the file ends
    std::int32_t walkEnd;        // with NotReached: the disk where d88cut's walk ends
    std::vector<SectorFlag> idFlags;
    std::vector<FileInfo> files; // Disk A's files
};

IdSector IdSectorState(const DiskVerdict& verdict);
// Whether every file of a Disk A is cut in full.
bool AllCutInFull(const DiskVerdict& verdict);

struct DiskInfo {
    std::int32_t index;
    bool headerRead;
    std::int32_t offset;
    std::uint32_t size; // as the header stores it: unsigned
    std::int32_t mediaType;
    std::int32_t writeProtect; // header byte 0x1A: 0x00 off, 0x10 on
    std::string name;          // the name's bytes, up to 16
    std::int32_t tracksPresent;
    std::int32_t sameAs; // an earlier disk at the same offset, or -1

    DiskVerdict d88cut;

    bool tracksListed; // --tracks: the tracks below, unless sameAs says where they are
    std::vector<TrackIds> tracks;

    bool filesListed = false;                  // --files: the file system below
    std::optional<dfs::FileSystem> fileSystem; // none recognised: empty
};

// One finding of --check. Notes are cosmetic or done on purpose by some real images; an
// anomaly is damage or something readers of the format disagree on.
struct Finding {
    bool anomaly;
    std::string kind;      // a stable identifier, such as "data-size"
    std::int32_t disk;     // -1 for the file as a whole
    std::int32_t track;    // -1 when not about one track
    std::int32_t position; // the sector's stored position in its track, or -1
    std::int32_t r;        // with a position: its R
    std::string text;      // what is wrong, in words
};

struct CheckResult {
    std::vector<Finding> findings; // as many as are listed
    std::int32_t anomalies;        // every one found, listed or not
    std::int32_t notes;
    std::int32_t unlisted; // found but not listed: the listing is bounded
};

// One reason why the file's first disk header is no D88 header.
struct Implausibility {
    std::string test; // a stable identifier, such as "disk-size"
    std::string text; // what that test saw, in a few words
};

// Where an image read from an archive came from.
struct ArchiveSource {
    std::string archivePath; // the archive's path as given
    std::string memberName;  // the member's name as the archive stores it (ArchiveMember)
};

struct ImageReport {
    // The image's path as given; for a member of an archive, ArchivedImageName's form.
    std::string path;
    bool archived = false;
    ArchiveSource source; // with archived
    // Why the file is not a D88 image, strongest first; empty when its first disk header is
    // plausible as one. A file too short for one disk header is not one either.
    std::vector<Implausibility> notD88;
    std::int32_t diskCount;
    std::vector<DiskInfo> disks;
    bool tracksListed;
    bool filesListed = false;
    bool checked;
    CheckResult check;
};

// How every report names an image read from an archive: the archive's path, then the member's
// name between brackets, as shown (UTF-8, or decoded from code page 932: MemberNameText), with
// each `[`, `]` and `\` in it after a backslash: `set.zip[disks/diskA.d88]`. Read from its end,
// the last unescaped `[` begins the member, whatever the archive's path holds. The renderings
// escape it further as every path (EscapeText).
std::string ArchivedImageName(const std::string& archivePath, const std::string& memberName);

// Why a file of Disk A is not cut in full, in the words every rendering and the check use:
// "only 3584 of 4608 bytes readable" or "first sector unreadable (track 72 C 36 H 0 R 5)";
// empty for a file that is cut.
std::string ShortfallText(const FileInfo& file);
// A sector status's name (d88::StatusName), or "status 0xNN" for a code without one.
std::string StatusText(std::int32_t status);
// What a flagged sector's header says, in words: "data CRC error", "deleted mark", ...; both
// renderings show it.
std::string FlagText(const SectorFlag& flag);
