#include "Gather.h"

#include "Check.h"
#include "DiskSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_map>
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
// size other than 128 << N. Returns the bytes delivered and why the run ended; `last`, when not
// null, gets the header of the last sector the run found.
RunResult ReadRun(D88Image& image, std::int32_t track, std::int32_t c, std::int32_t h,
                  std::int32_t r, std::int32_t n, std::int32_t length,
                  std::vector<SectorFlag>& flags, d88::SectorHeader* last = nullptr) {
    std::int32_t found = 0;
    const RunResult run =
        image.ReadRun(track, d88::SectorId{c, h, r, n}, g_scratch, length, g_runSectors,
                      static_cast<std::int32_t>(std::size(g_runSectors)), found);
    if (last != nullptr && found > 0) {
        *last = g_runSectors[found - 1].header;
    }
    const std::int32_t nominal = d88::NominalSectorSize(n);
    for (std::int32_t i = 0; i < found; ++i) {
        const RunSector& sector = g_runSectors[i];
        const SectorFlag flag{sector.track,
                              sector.r,
                              sector.header.GetStatus(),
                              sector.header.GetDeletedMark(),
                              sector.header.GetDataSize(),
                              nominal};
        if (flag.status != 0 || flag.deleted != 0 || flag.dataSize != nominal) {
            flags.push_back(flag);
        }
    }
    return run;
}

std::int32_t CountPresentTracks(D88Image& image) {
    std::int32_t present = 0;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        present += image.ReadTrackIds(track, g_scratch, d88::kIdSize) > 0 ? 1 : 0;
    }
    return present;
}

// Why the identification sector's run delivered nothing, from why it ended.
IdFailure IdFailureOf(D88Image& image, const RunResult& run, const d88::SectorHeader& found,
                      DiskVerdict& verdict) {
    switch (run.stop) {
    case RunStop::NoDisk:
        return IdFailure::HeaderUnreadable;
    case RunStop::NoTrack:
        // The table may have the track whose first header the file no longer holds: an image
        // cut short, not a disk without the track.
        verdict.idTrackSectors = 0;
        return image.HasTrack(kIdSectorTrack) ? IdFailure::TrackCutOff : IdFailure::TrackAbsent;
    case RunStop::HeaderCut:
        // The sector may have stood after the header the file's end cut off; the listing
        // counts the headers the file still holds.
        verdict.idTrackSectors =
            image.ReadTrackIds(kIdSectorTrack, g_scratch, d88::kIdSize * d88::kMaxTrackHeaders) /
            d88::kIdSize;
        return IdFailure::TrackCutOff;
    case RunStop::DataCut:
        return IdFailure::DataCutOff;
    case RunStop::DataShort:
        // The sector is there and its data is in the file: it stores fewer bytes.
        verdict.idStored = std::min(found.GetDataSize(), kIdSectorLength);
        return IdFailure::TooFewBytes;
    case RunStop::Delivered:
    case RunStop::NotFound:
    case RunStop::HeaderLimit:
    case RunStop::Changed:
    case RunStop::ReadError:
        break;
    }
    return IdFailure::NoSuchSector;
}

std::vector<FileInfo> GatherDiskAFiles(D88Image& image) {
    std::vector<FileInfo> infos;
    for (const DiskAFile& file : kDiskAFiles) {
        FileInfo info;
        info.name = file.name;
        info.length = file.length;
        info.wanted = file.length;
        info.readable =
            ReadRun(image, file.track, file.c, file.h, file.r, file.n, info.wanted, info.flags)
                .delivered;
        info.result = info.readable == info.wanted ? FileResult::Cut
                      : info.readable == 0         ? FileResult::FirstSectorUnreadable
                                                   : FileResult::Short;
        info.cutInFull = info.result == FileResult::Cut &&
                         std::none_of(info.flags.begin(), info.flags.end(), IsMarkedBad);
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
    // The identification sector, read once, as d88cut reads it (ReadIdentificationSector).
    d88::SectorHeader found{};
    const RunResult run =
        ReadRun(image, kIdSectorTrack, kIdSectorCylinder, kIdSectorHead, kIdSectorRecord,
                kIdSectorSizeCode, kIdSectorLength, verdict.idFlags, &found);
    if (run.delivered == 0) {
        verdict.verdict = Verdict::IdUnreadable;
        verdict.idFailure = IdFailureOf(image, run, found, verdict);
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
            check.findings.push_back(
                Finding{true, "disk-a-file-not-cut", disk.index, -1, -1, -1,
                        "Disk A file " + file.name + " not cut in full: " + ShortfallText(file)});
            ++check.anomalies;
        }
    }
}

// Every sector record that a track listing holds, by file position: a walk that reaches one of
// them reads what that listing read from there, so it is not listed again. No record is listed
// twice: the listings of all disks together hold no more IDs than the file has places for a
// header, whatever its track tables say (64 disks whose tracks all start at one place, each
// running on into the next disk's header, once gave 300 MB of JSON from 45 KB). And a report lists
// at most kMaxReportRecords of them, so that its size is bounded by the limit, not by the file.
struct ListedRecords {
    std::unordered_map<std::int64_t, ListedAt> at;

    bool Find(std::int64_t position, ListedAt& listed) const {
        const auto found = at.find(position);
        if (found == at.end()) {
            return false;
        }
        listed = found->second;
        return true;
    }
    bool IsFull() const { return at.size() >= static_cast<std::size_t>(kMaxReportRecords); }
};

// One track's listing, up to the first record an earlier listing holds. Its first record alone
// first: tracks that start at a record listed before (a damaged table often points all its
// entries at one place) cost one header's read. Then one walk, with room for one more ID than is
// listed, which tells whether the listing was cut: at most 1 + 257 headers a track.
TrackIds ListTrack(D88Image& image, std::int32_t disk, std::int32_t track, ListedRecords& listed) {
    std::int64_t positions[kMaxListedSectors + 1];
    TrackIds ids{track, track, {}, false, false, false, ListedAt{-1, -1, -1}};
    std::int32_t read =
        image.ReadTrackIds(track, g_scratch, d88::kIdSize, positions) / d88::kIdSize;
    if (read == 1 && !listed.Find(positions[0], ids.listedAt) && !listed.IsFull()) {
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
        if (listed.IsFull()) {
            ids.reportFull = true;
            break;
        }
        listed.at.emplace(positions[sector], ListedAt{disk, track, sector});
    }
    ids.cut = ids.reportFull || (!ids.stopped && read > kMaxListedSectors);
    ids.ids.assign(g_scratch, g_scratch + d88::kIdSize * sector);
    return ids;
}

std::vector<TrackIds> GatherTracks(D88Image& image, std::int32_t disk, ListedRecords& listed) {
    std::vector<TrackIds> tracks;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        TrackIds ids = ListTrack(image, disk, track, listed);
        if (ids.ids.empty() && !ids.stopped && !ids.cut) {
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
            disk.writeProtect = image.GetWriteProtect();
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
