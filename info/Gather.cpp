#include "Gather.h"

#include "Check.h"
#include "SetFacts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// A real track holds a few dozen sectors at most (26 on an 8-inch or 2HD track of 128-byte
// sectors, a little more on copy-protected ones); a track whose sector counts never end it, as
// in a chain of headers with count 0, is listed this far and no further.
constexpr std::int32_t kMaxListedSectors = 256;

// Every read here lands in one buffer, as d88cut's do in its g_buffer, sized for the longest:
// Disk A's longest file, the identification sector, or one more ID than a track's listing shows,
// which tells whether the listing was cut.
constexpr std::int32_t kScratchSize =
    std::max({kLongestDiskARun, idsector::kLength, d88::kIdSize*(kMaxListedSectors + 1)});
std::uint8_t g_scratch[kScratchSize];

// The disks of the set, in its order (kSetLetters).
constexpr Verdict kSetVerdicts[kSetDiskCount] = {Verdict::DiskA, Verdict::DiskB, Verdict::DiskC};

// The sectors a run of `length` bytes from (track, c, h, r, n) reads, stepped as ReadSectors
// steps them (by the geometry d88cut's walk set on the image), whose headers say their data is not
// what the drive read cleanly: a status, a deleted mark or a data size other than 128 << N. Ends
// where the run breaks off.
std::vector<SectorFlag> RunFlags(D88Image& image, std::int32_t track, std::int32_t c,
                                 std::int32_t h, std::int32_t r, std::int32_t n,
                                 std::int32_t length) {
    std::vector<SectorFlag> flags;
    const std::int32_t nominal = d88::NominalSectorSize(n);
    for (std::int32_t done = 0; done < length;) {
        SectorHeader header;
        if (!image.ReadSectorHeader(track, c, h, r, n, header)) {
            break;
        }
        const SectorFlag flag{track,
                              r,
                              header.bytes[d88::kStatusOffset],
                              header.bytes[d88::kDeletedOffset],
                              header.GetDataSize(),
                              nominal};
        if (flag.status != 0 || flag.deleted != 0 || flag.dataSize != nominal) {
            flags.push_back(flag);
        }
        const std::int32_t chunk = std::min(nominal, length - done);
        if (flag.dataSize < chunk) {
            break; // the run breaks off at this sector
        }
        done += chunk;
        image.StepSector(track, c, h, r);
    }
    return flags;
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
    if (image.ReadTrackIds(idsector::kTrack, g_scratch, d88::kIdSize) == 0) {
        return IdFailure::TrackAbsent;
    }
    SectorHeader header;
    if (!image.ReadSectorHeader(idsector::kTrack, idsector::kCylinder, idsector::kHead,
                                idsector::kRecord, idsector::kSizeCode, header)) {
        return IdFailure::NoSuchSector;
    }
    // The sector is there: its data is short, or the bytes asked for are not all in the file.
    stored = image.ReadSector(idsector::kTrack, idsector::kCylinder, idsector::kHead,
                              idsector::kRecord, idsector::kSizeCode, g_scratch, idsector::kLength);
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
            image.ReadSectors(file.track, file.c, file.h, file.r, file.n, g_scratch, info.wanted);
        info.result = info.readable == info.wanted ? FileResult::Cut
                      : info.readable == 0         ? FileResult::FirstSectorUnreadable
                                                   : FileResult::Short;
        info.track = file.track;
        info.c = file.c;
        info.h = file.h;
        info.r = file.r;
        info.flags = RunFlags(image, file.track, file.c, file.h, file.r, file.n, info.wanted);
        infos.push_back(info);
    }
    return infos;
}

// What d88cut does with the selected disk; sets walkEnd when its walk ends here.
void GatherVerdict(D88Image& image, DiskInfo& disk) {
    disk.idFlags = RunFlags(image, idsector::kTrack, idsector::kCylinder, idsector::kHead,
                            idsector::kRecord, idsector::kSizeCode, idsector::kLength);
    if (ReadIdentificationSector(image, g_scratch) == 0) {
        disk.verdict = Verdict::IdUnreadable;
        disk.idFailure = WhyIdUnreadable(image, disk.idStored);
        return;
    }
    disk.signature[0] = g_scratch[0];
    disk.signature[1] = g_scratch[1];
    const int index = SetDiskIndex(g_scratch);
    disk.verdict = index >= 0 ? kSetVerdicts[index] : Verdict::NoSignature;
    if (index == kDiskA) {
        disk.files = GatherDiskAFiles(image);
    }
}

// Every sector record that a track listing holds, by file position: a walk that reaches one of
// them reads what that listing read from there, so it is not listed again. No record is listed
// twice: the listings of all disks together hold no more IDs than the file has places for a
// header, whatever its track tables say (64 disks whose tracks all start at one place, each
// running on into the next disk's header, once gave 300 MB of JSON from 45 KB).
using ListedRecords = std::unordered_map<std::int64_t, ListedAt>;

// One track's listing, up to the first record an earlier listing holds. The IDs are read in
// growing steps, so that a track whose first records were listed before costs a few reads of the
// image rather than a full listing's.
TrackIds ListTrack(D88Image& image, std::int32_t disk, std::int32_t track, ListedRecords& listed) {
    std::int64_t positions[kMaxListedSectors + 1];
    TrackIds ids{track, track, {}, false, false, ListedAt{-1, -1, -1}};
    std::int32_t sector = 0; // the records looked at so far, all new
    for (std::int32_t step = 1;; step = std::min(4 * step, kMaxListedSectors + 1)) {
        const std::int32_t read =
            image.ReadTrackIds(track, g_scratch, d88::kIdSize * step, positions) / d88::kIdSize;
        for (; sector < std::min(read, kMaxListedSectors); ++sector) {
            const auto earlier = listed.find(positions[sector]);
            if (earlier != listed.end()) {
                ids.stopped = true;
                ids.listedAt = earlier->second;
                break;
            }
            listed.emplace(positions[sector], ListedAt{disk, track, sector});
        }
        if (ids.stopped || read < step || step == kMaxListedSectors + 1) {
            ids.cut = !ids.stopped && read > kMaxListedSectors;
            break;
        }
    }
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

ImageReport GatherReport(D88Image& image, const char* path, bool tracks,
                         std::vector<Implausibility> notD88, std::FILE* checkFile) {
    ImageReport report;
    report.path = path;
    report.notD88 = std::move(notD88);
    report.diskCount = image.GetDiskCount();
    report.tracksListed = tracks;
    report.checked = checkFile != nullptr;
    std::int32_t walkEnd = -1; // the disk at which d88cut's walk ends, if it does
    ListedRecords listed;
    for (std::int32_t index = 0; index < report.diskCount; ++index) {
        DiskInfo disk{};
        disk.index = index;
        disk.sameAs = -1;
        disk.walkEnd = -1;
        // As d88cut's walk: the same selection and geometry, then the same lookups.
        disk.headerRead = SelectForWalk(image, index);
        if (disk.headerRead) {
            disk.offset = image.GetDiskOffset();
            disk.size = image.GetDiskSize();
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
            disk.verdict = Verdict::NotReached;
            disk.walkEnd = walkEnd;
        } else if (disk.sameAs >= 0) {
            const DiskInfo& same = report.disks[static_cast<std::size_t>(disk.sameAs)];
            disk.verdict = same.verdict;
            std::memcpy(disk.signature, same.signature, sizeof disk.signature);
            disk.idFailure = same.idFailure;
            disk.idStored = same.idStored;
            disk.idFlags = same.idFlags;
            disk.files = same.files;
        } else {
            GatherVerdict(image, disk);
        }
        if (disk.verdict == Verdict::IdUnreadable) {
            walkEnd = index;
        }
        disk.tracksListed = tracks && disk.headerRead;
        if (disk.tracksListed && disk.sameAs < 0) {
            disk.tracks = GatherTracks(image, index, listed);
        }
        report.disks.push_back(std::move(disk));
    }
    if (checkFile != nullptr) {
        report.check = CheckImage(image, checkFile, report.notD88);
    }
    return report;
}
