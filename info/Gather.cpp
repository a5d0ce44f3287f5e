#include "Gather.h"

#include "Check.h"
#include "DiskSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// A track whose sector counts never end it, as in a chain of headers with count 0, is listed as
// far as a lookup walks and no further.
constexpr std::int32_t kMaxListedSectors = d88::kMaxTrackHeaders;

// Every read here lands in one buffer as long as d88cut's g_buffer, a whole disk: Disk A's
// files, the identification sector, and one more ID than a track's listing shows, which tells
// whether the listing was cut.
std::uint8_t g_scratch[kBufferSize];

// The disks of the set, in its order (kSetLetters).
constexpr Verdict kSetVerdicts[kSetDiskCount] = {Verdict::DiskA, Verdict::DiskB, Verdict::DiskC};

// Room for every sector a run into g_scratch finds, of 128 bytes or more each.
RunSector g_runSectors[(std::size(g_scratch) + 127) / 128];

// Reads a run of `length` bytes from (track, c, h, r, n) into g_scratch as d88cut reads it (by
// the geometry d88cut's walk set on the image), and adds to `flags` the sectors it found whose
// headers say their data is not what the drive read cleanly: a status, a deleted mark or a data
// size other than 128 << N. Returns the bytes delivered.
std::int32_t ReadRun(D88Image& image, std::int32_t track, std::int32_t c, std::int32_t h,
                     std::int32_t r, std::int32_t n, std::int32_t length,
                     std::vector<SectorFlag>& flags) {
    std::int32_t found = 0;
    const std::int32_t delivered =
        image.ReadSectors(track, c, h, r, n, g_scratch, length, g_runSectors,
                          static_cast<std::int32_t>(std::size(g_runSectors)), found);
    const std::int32_t nominal = d88::NominalSectorSize(n);
    for (std::int32_t i = 0; i < found; ++i) {
        const RunSector& sector = g_runSectors[i];
        const SectorFlag flag{sector.track,
                              sector.r,
                              sector.header.bytes[d88::kStatusOffset],
                              sector.header.bytes[d88::kDeletedOffset],
                              sector.header.GetDataSize(),
                              nominal};
        if (flag.status != 0 || flag.deleted != 0 || flag.dataSize != nominal) {
            flags.push_back(flag);
        }
    }
    return delivered;
}

std::int32_t CountPresentTracks(D88Image& image) {
    std::int32_t present = 0;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        present += image.ReadTrackIds(track, g_scratch, d88::kIdSize) > 0 ? 1 : 0;
    }
    return present;
}

IdFailure WhyIdUnreadable(D88Image& image, std::int32_t& stored) {
    if (image.GetCurrentDisk() < 0) {
        return IdFailure::HeaderUnreadable;
    }
    if (image.ReadTrackIds(kIdSectorTrack, g_scratch, d88::kIdSize) == 0) {
        return IdFailure::TrackAbsent;
    }
    d88::SectorHeader header;
    if (!image.ReadSectorHeader(kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
                                kIdSectorSizeCode, header)) {
        return IdFailure::NoSuchSector;
    }
    // The sector is there: its data is short, or the bytes asked for are not all in the file.
    stored = image.ReadSector(kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
                              kIdSectorSizeCode, g_scratch, kIdSectorLength);
    return stored > 0 || header.GetDataSize() == 0 ? IdFailure::TooFewBytes : IdFailure::DataCutOff;
}

std::vector<FileInfo> GatherDiskAFiles(D88Image& image) {
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    std::vector<FileInfo> infos;
    for (const DiskAFile& file : files) {
        FileInfo info;
        info.name = file.name;
        info.length = file.length;
        info.wanted = file.skip + file.length;
        info.readable =
            ReadRun(image, file.track, file.c, file.h, file.r, file.n, info.wanted, info.flags);
        info.result = info.readable == info.wanted ? FileResult::Cut
                      : info.readable == 0         ? FileResult::FirstSectorUnreadable
                                                   : FileResult::Short;
        info.track = file.track;
        info.c = file.c;
        info.h = file.h;
        info.r = file.r;
        infos.push_back(info);
    }
    return infos;
}

// What d88cut does with the selected disk.
DiskVerdict GatherVerdict(D88Image& image) {
    DiskVerdict verdict{};
    verdict.walkEnd = -1;
    ReadRun(image, kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
            kIdSectorSizeCode, kIdSectorLength, verdict.idFlags);
    if (ReadIdentificationSector(image, g_scratch) == 0) {
        verdict.verdict = Verdict::IdUnreadable;
        verdict.idFailure = WhyIdUnreadable(image, verdict.idStored);
        return verdict;
    }
    verdict.signature[0] = g_scratch[0];
    verdict.signature[1] = g_scratch[1];
    const int index = SignatureDiskIndex(g_scratch);
    verdict.verdict = index >= 0 ? kSetVerdicts[index] : Verdict::NoSignature;
    if (index == kDiskA) {
        verdict.files = GatherDiskAFiles(image);
    }
    return verdict;
}

// The check's finding for each file of Disk A that d88cut does not cut in full: the set will
// not come out whole, though d88cut's status is 0 by design.
void AddUncutFiles(const ImageReport& report, CheckResult& check) {
    for (const DiskInfo& disk : report.disks) {
        if (disk.sameAs >= 0) {
            continue; // that disk's findings stand once
        }
        for (const FileInfo& file : disk.d88cut.files) {
            if (file.result == FileResult::Cut) {
                continue;
            }
            char text[160];
            if (file.result == FileResult::Short) {
                std::snprintf(text, sizeof text,
                              "Disk A file %s not cut in full: only %d of %d bytes readable",
                              file.name.c_str(), file.readable, file.wanted);
            } else {
                std::snprintf(text, sizeof text,
                              "Disk A file %s not cut in full: its first sector (track %d C %d "
                              "H %d R %d) unreadable",
                              file.name.c_str(), file.track, file.c, file.h, file.r);
            }
            check.findings.push_back(
                Finding{true, "disk-a-file-not-cut", disk.index, -1, -1, -1, text});
            ++check.anomalies;
        }
    }
}

// Every sector record that a track listing holds, by file position: a walk that reaches one of
// them reads what that listing read from there, so it is not listed again. No record is listed
// twice: the listings of all disks together hold no more IDs than the file has places for a
// header, whatever its track tables say (64 disks whose tracks all start at one place, each
// running on into the next disk's header, once gave 300 MB of JSON from 45 KB).
// Up to 64 disks of 164 tracks of 256 records, 2.7 million: each is one 64-bit word, its position
// and its listing packed, in a table of open addressing (at most 4 Mi slots, 32 MiB; a map of
// nodes took 150 MiB).
class ListedRecords {
public:
    // The listing that holds the record at `position`, if one does.
    bool Find(std::int64_t position, ListedAt& at) const {
        if (m_slots.empty()) {
            return false;
        }
        for (std::size_t slot = Slot(position);; slot = (slot + 1) & (m_slots.size() - 1)) {
            const std::uint64_t word = m_slots[slot];
            if (word == 0) {
                return false;
            }
            if (static_cast<std::int64_t>(word >> kAtBits) == position) {
                at = ListedAt{
                    static_cast<std::int32_t>((word >> kSectorBits >> kTrackBits) &
                                              ((1u << kDiskBits) - 1)),
                    static_cast<std::int32_t>((word >> kSectorBits) & ((1u << kTrackBits) - 1)),
                    static_cast<std::int32_t>(word & ((1u << kSectorBits) - 1))};
                return true;
            }
        }
    }

    // Adds a record that Find does not hold.
    void Add(std::int64_t position, const ListedAt& at) {
        if (4 * (m_count + 1) > 3 * m_slots.size()) {
            Grow();
        }
        const std::uint64_t word = static_cast<std::uint64_t>(position) << kAtBits |
                                   static_cast<std::uint64_t>(at.disk)
                                       << kSectorBits << kTrackBits |
                                   static_cast<std::uint64_t>(at.track) << kSectorBits |
                                   static_cast<std::uint64_t>(at.sector);
        Put(word);
        ++m_count;
    }

private:
    // A position lies below 2^33 (a disk offset and a track offset, each below 2^31, and a walk
    // of 256 records of up to 64 KiB), never 0 (a disk header is there): a word of 0 is an empty
    // slot.
    static constexpr int kSectorBits = 8; // 0 to kMaxListedSectors - 1
    static constexpr int kTrackBits = 8;  // 0 to 163
    static constexpr int kDiskBits = 7;   // 0 to 63
    static constexpr int kAtBits = kSectorBits + kTrackBits + kDiskBits;
    static_assert(kMaxListedSectors <= 1 << kSectorBits && d88::kTrackCount <= 1 << kTrackBits &&
                      D88Image::kMaxDisks <= 1 << kDiskBits && kAtBits + 33 <= 64,
                  "a record's position and listing fit in one word");

    std::size_t Slot(std::int64_t position) const {
        // Fibonacci hashing: the positions of a track's records often differ in their low bits
        // only by a fixed step.
        const std::uint64_t mixed = static_cast<std::uint64_t>(position) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(mixed >> (64 - m_bits));
    }

    void Put(std::uint64_t word) {
        std::size_t slot = Slot(static_cast<std::int64_t>(word >> kAtBits));
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = word;
    }

    void Grow() {
        std::vector<std::uint64_t> old(std::size_t{1} << (m_bits + 1), 0);
        old.swap(m_slots);
        ++m_bits;
        for (const std::uint64_t word : old) {
            if (word != 0) {
                Put(word);
            }
        }
    }

    std::vector<std::uint64_t> m_slots; // a power of two of them, at most 3/4 in use
    int m_bits = 9;                     // log2 of their number, once there are slots
    std::size_t m_count = 0;
};

// One track's listing, up to the first record an earlier listing holds. Its first record alone
// first: tracks that start at a record listed before (a damaged table often points all its
// entries at one place) cost one header's read. Then one walk, with room for one more ID than is
// listed, which tells whether the listing was cut: at most 1 + 257 headers a track.
TrackIds ListTrack(D88Image& image, std::int32_t disk, std::int32_t track, ListedRecords& listed) {
    std::int64_t positions[kMaxListedSectors + 1];
    TrackIds ids{track, track, {}, false, false, ListedAt{-1, -1, -1}};
    std::int32_t read =
        image.ReadTrackIds(track, g_scratch, d88::kIdSize, positions) / d88::kIdSize;
    if (read == 1 && !listed.Find(positions[0], ids.listedAt)) {
        read = image.ReadTrackIds(track, g_scratch, d88::kIdSize * (kMaxListedSectors + 1),
                                  positions) /
               d88::kIdSize;
    }
    std::int32_t sector = 0; // the records looked at so far, all new
    for (; sector < std::min(read, kMaxListedSectors); ++sector) {
        if (listed.Find(positions[sector], ids.listedAt)) {
            ids.stopped = true;
            break;
        }
        listed.Add(positions[sector], ListedAt{disk, track, sector});
    }
    ids.cut = !ids.stopped && read > kMaxListedSectors;
    ids.ids.assign(g_scratch, g_scratch + d88::kIdSize * sector);
    return ids;
}

std::vector<TrackIds> GatherTracks(D88Image& image, std::int32_t disk, ListedRecords& listed) {
    std::vector<TrackIds> tracks;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        TrackIds ids = ListTrack(image, disk, track, listed);
        if (ids.ids.empty() && !ids.stopped) {
            continue; // absent
        }
        // Consecutive tracks that start at one record listed before share a line: a damaged
        // table often points all its entries at one place.
        if (ids.stopped && ids.ids.empty() && !tracks.empty()) {
            TrackIds& last = tracks.back();
            const ListedAt& a = last.listedAt;
            const ListedAt& b = ids.listedAt;
            if (last.stopped && last.ids.empty() && last.lastTrack == track - 1 &&
                a.disk == b.disk && a.track == b.track && a.sector == b.sector) {
                last.lastTrack = track;
                continue;
            }
        }
        tracks.push_back(std::move(ids));
    }
    return tracks;
}

} // namespace

ImageReport GatherReport(D88Image& image, const std::string& path, bool tracks, bool check) {
    ImageReport report;
    report.path = path;
    report.notD88 = WhyNotD88(image);
    report.diskCount = image.GetDiskCount();
    report.tracksListed = tracks;
    report.checked = check;
    std::int32_t walkEnd = -1; // the disk at which d88cut's walk ends, if it does
    ListedRecords listed;
    for (std::int32_t index = 0; index < report.diskCount; ++index) {
        DiskInfo disk{};
        disk.index = index;
        disk.sameAs = -1;
        // As d88cut's walk: the same selection and geometry, then the same lookups.
        disk.headerRead = SelectForWalk(image, index);
        if (disk.headerRead) {
            disk.offset = image.GetDiskOffset();
            disk.size = static_cast<std::uint32_t>(image.GetDiskSize());
            disk.mediaType = image.GetMediaType();
            disk.name = image.GetDiskName();
            disk.tracksPresent = CountPresentTracks(image);
            // A disk size of 0 makes the next disk start where this one does, which a hostile
            // image repeats up to the 64-disk limit: the same bytes, so the same answers.
            for (const DiskInfo& earlier : report.disks) {
                if (earlier.headerRead && earlier.offset == disk.offset) {
                    disk.sameAs = earlier.index;
                    break;
                }
            }
        }
        if (walkEnd >= 0) {
            disk.d88cut.verdict = Verdict::NotReached;
            disk.d88cut.walkEnd = walkEnd;
        } else if (disk.sameAs >= 0) {
            disk.d88cut = report.disks[static_cast<std::size_t>(disk.sameAs)].d88cut;
        } else {
            disk.d88cut = GatherVerdict(image);
        }
        if (disk.d88cut.verdict == Verdict::IdUnreadable) {
            walkEnd = index;
        }
        disk.tracksListed = tracks && disk.headerRead;
        if (disk.tracksListed && disk.sameAs < 0) {
            disk.tracks = GatherTracks(image, index, listed);
        }
        report.disks.push_back(std::move(disk));
    }
    if (check) {
        report.check = CheckImage(image, report.notD88);
        AddUncutFiles(report, report.check);
    }
    return report;
}
