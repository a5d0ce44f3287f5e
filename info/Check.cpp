// The check reads the image's bytes through the reader, where it looks at what the walks
// deliberately pass over (the file's length, the raw track table, header bytes 6 to 8); the disk
// index it checks is the reader's, and it walks each track's records by the reader's own step
// (d88::NextHeader) as a listing does, so that it says what d88cut and --tracks meet.
#include "Check.h"

#include "D88Plausibility.h"
#include "Format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

// "byte" or "bytes", as a count of them reads.
const char* Bytes(std::int64_t count) {
    return count == 1 ? "byte" : "bytes";
}

// The records a track the check walks, as a lookup examines them.
constexpr std::int32_t kMaxCheckedSectors = d88::kMaxTrackHeaders;

struct TrackSpan {
    std::int32_t track;
    std::int64_t start; // from the disk's start
    std::int64_t end;   // where its last record ends
    bool pastDisk;      // it starts too near the disk's end for one header: already said
};

// The track being walked: what its records have shown so far.
struct TrackWalk {
    std::int32_t firstCount;
    std::int32_t countsDiffer;
    std::int32_t firstDiffering; // position, R and count of the first that differs
    std::int32_t differingR;
    std::int32_t differingCount;
    std::set<std::uint32_t> ids;
    std::set<std::int32_t> densities;
    std::int32_t otherCh;
    d88::SectorId firstOther;
    std::int32_t firstOtherPosition;
};

class Checker {
public:
    Checker(D88Image& image) : m_image(image), m_length(image.GetImageLength()) {}

    void CheckDisk(std::int32_t disk, std::int64_t offset);
    // `next`: where the last disk's size says the next one starts; `broken`: some disk's size
    // is too small to chain on, and its own finding says so.
    void CheckChainEnd(std::int32_t diskCount, std::int64_t next, bool broken);
    CheckResult Take() { return std::move(m_result); }

    // Adds a finding at the current location (m_disk and the given track and position).
#if defined(__GNUC__)
    __attribute__((format(printf, 7, 8)))
#endif
    void
    Add(bool anomaly, const char* kind, std::int32_t track, std::int32_t position, std::int32_t r,
        const char* format, ...);

private:
    bool ReadAt(std::int64_t position, void* buffer, std::size_t size);
    void CheckHeaderFields(const d88::DiskHeader& header, std::int64_t offset);
    std::vector<TrackSpan> CheckTrackTable(const d88::DiskHeader& header, std::int32_t size);
    void CheckTrack(std::int32_t track, std::int64_t diskOffset, TrackSpan& span);
    void CheckRecord(std::int32_t track, std::int32_t position, const d88::SectorHeader& header,
                     TrackWalk& walk);
    void CheckSpans(std::vector<TrackSpan> spans, std::int64_t size);

    D88Image& m_image;
    std::int64_t m_length;
    CheckResult m_result{};
    std::int32_t m_disk = -1;
    std::int32_t m_listedForDisk = 0;
    std::set<std::int32_t> m_diskDensities; // of the tracks that have one density each
};

bool Checker::ReadAt(std::int64_t position, void* buffer, std::size_t size) {
    return position >= 0 && position + static_cast<std::int64_t>(size) <= m_length &&
           m_image.ReadBytes(position, buffer, static_cast<std::int32_t>(size));
}

void Checker::Add(bool anomaly, const char* kind, std::int32_t track, std::int32_t position,
                  std::int32_t r, const char* format, ...) {
    ++(anomaly ? m_result.anomalies : m_result.notes);
    if (m_disk >= 0 && m_listedForDisk++ >= kMaxListedFindings) {
        ++m_result.unlisted;
        return;
    }
    std::string text;
    std::va_list args;
    va_start(args, format);
    FormatV(text, format, args);
    va_end(args);
    m_result.findings.push_back(
        Finding{anomaly, kind, m_disk, track, position, r, std::move(text)});
}

void Checker::CheckHeaderFields(const d88::DiskHeader& header, std::int64_t offset) {
    const std::int32_t size = header.GetDiskSize();
    if (size < d88::kDiskHeaderSize) {
        Add(true, "disk-size-small", -1, -1, -1,
            "stated size %d is smaller than its header (%d bytes)%s", size, d88::kDiskHeaderSize,
            size == 0 ? ": the disks after it repeat it" : "");
    } else if (offset + size > m_length) {
        Add(true, "disk-size-past-file", -1, -1, -1,
            "stated size %d runs %lld %s past the end of the file", size,
            static_cast<long long>(offset + size - m_length), Bytes(offset + size - m_length));
    }
    const std::int32_t media = header.GetMediaType();
    if (d88::MediaTypeName(media) == nullptr) {
        Add(true, "media-type", -1, -1, -1, "unknown media type 0x%02X", media);
    }
    const std::int32_t protect = header.GetWriteProtect();
    if (!d88::IsKnownWriteProtect(protect)) {
        Add(true, "write-protect", -1, -1, -1, "unknown write-protect byte 0x%02X", protect);
    }
    const std::uint8_t* name = header.GetNameField();
    if (std::memchr(name, 0, d88::kNameSize) == nullptr) {
        // Some writers let a long name run on into the reserved bytes after the field.
        int runOn = 0;
        while (d88::kNameSize + runOn < d88::kWriteProtectOffset &&
               name[d88::kNameSize + runOn] != 0) {
            ++runOn;
        }
        if (runOn > 0) {
            Add(false, "name-unterminated", -1, -1, -1,
                "name fills its %d-byte field with no NUL and runs on for %d %s (%d in all)",
                d88::kNameSize, runOn, Bytes(runOn), d88::kNameSize + runOn);
        } else {
            Add(false, "name-unterminated", -1, -1, -1, "name fills its %d-byte field with no NUL",
                d88::kNameSize);
        }
    }
}

std::vector<TrackSpan> Checker::CheckTrackTable(const d88::DiskHeader& header, std::int32_t size) {
    // Entries 160 to 163 of a short table hold track data; its header ends where they would be.
    const int entries = d88::TrackTableEntries(header);
    std::int32_t headerEnd = d88::kDiskHeaderSize;
    if (entries == d88::kShortTableEntries) {
        headerEnd = d88::kShortTableStart;
        Add(true, "track-table-160", -1, -1, -1,
            "the first track starts at 0x%X: a table of %d entries, whose entries %d to %d hold "
            "track data",
            d88::kShortTableStart, d88::kShortTableEntries, d88::kShortTableEntries,
            d88::kTrackCount - 1);
    }
    std::vector<TrackSpan> spans;
    std::int64_t orderedStart = -1; // of the last track the order test looked at
    std::int32_t orderedTrack = -1;
    for (int track = 0; track < entries; ++track) {
        const std::int32_t offset = header.GetTrackOffset(track);
        if (offset == 0) {
            continue;
        }
        bool pastDisk = false;
        if (offset < 0) {
            Add(true, "track-offset-negative", track, -1, -1, "offset %d is negative", offset);
            continue;
        }
        // The reader takes such a track, so it is walked as any other; its offset is this
        // finding's alone, not the order test's too.
        const bool inHeader = offset < headerEnd;
        if (inHeader) {
            Add(true, "track-offset-in-header", track, -1, -1,
                "offset 0x%X points into the disk header", offset);
        }
        if (!d88::IsTrackInDisk(offset, size)) {
            // The reader takes such a track as absent.
            Add(true, "track-offset-past-disk", track, -1, -1,
                "offset %d leaves no sector inside the disk's size %d", offset, size);
            continue;
        }
        if (std::int64_t{offset} + d88::kSectorHeaderSize > size) {
            // Up to the disk's size the reader takes the offset, and d88cut reads the track from
            // whatever follows the disk.
            pastDisk = true;
            Add(true, "track-offset-past-disk", track, -1, -1,
                "offset %d leaves no sector inside the disk's size %d: the track counts, and its "
                "sectors come from the bytes after the disk",
                offset, size);
        }
        if (!inHeader) {
            if (offset < orderedStart) {
                Add(true, "track-order", track, -1, -1,
                    "offset %d goes back before track %d's (%lld)", offset, orderedTrack,
                    static_cast<long long>(orderedStart));
            }
            orderedStart = offset;
            orderedTrack = track;
        }
        spans.push_back(TrackSpan{track, offset, offset, pastDisk});
    }
    return spans;
}

void Checker::CheckRecord(std::int32_t track, std::int32_t position,
                          const d88::SectorHeader& header, TrackWalk& walk) {
    const d88::SectorId id = header.GetId();
    const std::int32_t count = header.GetSectorCount();
    if (position == 0) {
        walk.firstCount = count;
        if (count == 0) {
            Add(true, "sector-count-zero", track, 0, id.r,
                "sector count 0: the reader finds no sector in this track");
        } else if (count > 0xFF && (count & 0xFF) == 0) {
            Add(true, "sector-count-swapped", track, 0, id.r,
                "sector count 0x%04X looks byte-swapped (%d)", count, count >> 8);
        } else if (count > kMaxCheckedSectors) {
            Add(true, "sector-count-large", track, 0, id.r,
                "sector count %d is more than any real track holds; %d records are checked", count,
                kMaxCheckedSectors);
        }
    } else if (count != walk.firstCount && walk.countsDiffer++ == 0) {
        walk.firstDiffering = position;
        walk.differingR = id.r;
        walk.differingCount = count;
    }
    const std::int32_t dataSize = header.GetDataSize();
    if (id.n > 7) {
        // 128 << 8 is already more than a 16-bit data size can hold.
        Add(true, "data-size", track, position, id.r,
            "data size %d where N %d names no size a sector can have", dataSize, id.n);
    } else if (dataSize != d88::NominalSectorSize(id.n)) {
        Add(true, "data-size", track, position, id.r, "data size %d where N %d means %d", dataSize,
            id.n, d88::NominalSectorSize(id.n));
    }
    const std::int32_t status = header.GetStatus();
    if (status != 0) {
        const char* name = d88::StatusName(status);
        Add(true, "status", track, position, id.r, "status 0x%02X%s%s", status,
            name != nullptr ? " " : "", name != nullptr ? name : "");
    }
    const std::int32_t deleted = header.GetDeletedMark();
    if (deleted != 0) {
        Add(true, "deleted", track, position, id.r, "deleted mark 0x%02X", deleted);
    }
    walk.densities.insert(header.GetDensity());
    const std::uint32_t key =
        (static_cast<std::uint32_t>(id.c) << 24) | (static_cast<std::uint32_t>(id.h) << 16) |
        (static_cast<std::uint32_t>(id.r) << 8) | static_cast<std::uint32_t>(id.n);
    if (!walk.ids.insert(key).second) {
        Add(true, "duplicate-id", track, position, id.r,
            "ID C %d H %d R %d N %d stands twice in the track", id.c, id.h, id.r, id.n);
    }
    if ((id.c != d88::TrackCylinder(track) || id.h != d88::TrackHead(track)) &&
        walk.otherCh++ == 0) {
        walk.firstOther = id;
        walk.firstOtherPosition = position;
    }
}

void Checker::CheckTrack(std::int32_t track, std::int64_t diskOffset, TrackSpan& span) {
    // The records the reader walks, by its own step (each header's count, as --tracks lists
    // them), as far as the file holds them.
    d88::SectorHeader headers[kMaxCheckedSectors];
    std::int64_t positions[kMaxCheckedSectors];
    std::int32_t listed = 0;
    std::int64_t next = diskOffset + span.start;
    while (listed < kMaxCheckedSectors &&
           ReadAt(next, headers[listed].bytes, sizeof headers[listed].bytes)) {
        positions[listed] = next;
        const bool more = d88::NextHeader(headers[listed], listed, next);
        ++listed;
        if (!more) {
            break;
        }
    }
    TrackWalk walk{};
    std::int64_t at = span.start;
    bool cutOff = false;
    std::int32_t lastCount = 0;
    for (std::int32_t position = 0; position < listed; ++position) {
        const d88::SectorHeader& header = headers[position];
        CheckRecord(track, position, header, walk);
        lastCount = header.GetSectorCount();
        at = positions[position] - diskOffset + d88::kSectorHeaderSize + header.GetDataSize();
        if (diskOffset + at > m_length) {
            Add(true, "file-end", track, position, header.GetId().r,
                "data cut off by the end of the file");
            cutOff = true;
            break;
        }
    }
    // A walk that neither its counts nor the limit ended stopped at a header the file cuts off.
    if (!cutOff && listed < kMaxCheckedSectors && (listed == 0 || lastCount != listed) &&
        diskOffset + at + d88::kSectorHeaderSize > m_length) {
        Add(true, "file-end", track, listed, -1, "header cut off by the end of the file");
    }
    span.end = at;
    if (walk.countsDiffer > 0) {
        if (walk.countsDiffer == 1) {
            Add(true, "sector-count-differs", track, walk.firstDiffering, walk.differingR,
                "sector count %d where the track's first header says %d", walk.differingCount,
                walk.firstCount);
        } else {
            Add(true, "sector-count-differs", track, walk.firstDiffering, walk.differingR,
                "sector count %d where the track's first header says %d, and %d more headers "
                "differ",
                walk.differingCount, walk.firstCount, walk.countsDiffer - 1);
        }
    }
    if (walk.densities.size() > 1) {
        Add(true, "density-mixed", track, -1, -1,
            "sectors of different densities (0x%02X and 0x%02X)", *walk.densities.begin(),
            *walk.densities.rbegin());
    } else {
        m_diskDensities.insert(walk.densities.begin(), walk.densities.end());
    }
    if (walk.otherCh > 0) {
        // Copy-protected disks do this on purpose; d88cut looks sectors up by the ID it expects.
        Add(false, "cylinder-head", track, walk.firstOtherPosition, walk.firstOther.r,
            "%d sector%s with C/H other than the track implies (C %d H %d), this one C %d H %d",
            walk.otherCh, walk.otherCh == 1 ? "" : "s", d88::TrackCylinder(track),
            d88::TrackHead(track), walk.firstOther.c, walk.firstOther.h);
    }
}

void Checker::CheckSpans(std::vector<TrackSpan> spans, std::int64_t size) {
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TrackSpan& a, const TrackSpan& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const TrackSpan& span = spans[i];
        if (i + 1 < spans.size() && spans[i + 1].start == span.start) {
            Add(true, "track-overlap", spans[i + 1].track, -1, -1, "starts where track %d starts",
                span.track);
        }
        // Tracks that share a start walk the same records; each is said to run into the next
        // track that starts after them.
        std::size_t later = i + 1;
        while (later < spans.size() && spans[later].start == span.start) {
            ++later;
        }
        if (later < spans.size() && span.end > spans[later].start) {
            Add(true, "track-overlap", span.track, -1, -1, "records run %lld %s into track %d",
                static_cast<long long>(span.end - spans[later].start),
                Bytes(span.end - spans[later].start), spans[later].track);
        }
        if (span.end > size && !span.pastDisk) {
            Add(true, "track-past-disk", span.track, -1, -1,
                "records run %lld %s past the disk's end", static_cast<long long>(span.end - size),
                Bytes(span.end - size));
        }
    }
}

void Checker::CheckDisk(std::int32_t disk, std::int64_t offset) {
    m_disk = disk;
    m_listedForDisk = 0;
    m_diskDensities.clear();
    d88::DiskHeader header;
    if (!ReadAt(offset, header.bytes, sizeof header.bytes)) {
        Add(true, "disk-header", -1, -1, -1, "its header cannot be read");
        return;
    }
    CheckHeaderFields(header, offset);
    const std::int32_t size = header.GetDiskSize();
    std::vector<TrackSpan> spans = CheckTrackTable(header, size);
    for (TrackSpan& span : spans) {
        CheckTrack(span.track, offset, span);
    }
    CheckSpans(spans, size);
    if (m_diskDensities.size() > 1) {
        // Formats with a single-density track 0 (PC-98 2HD, some 8-inch layouts) do this.
        Add(false, "densities", -1, -1, -1, "tracks of different densities (0x%02X and 0x%02X)",
            *m_diskDensities.begin(), *m_diskDensities.rbegin());
    }
}

void Checker::CheckChainEnd(std::int32_t diskCount, std::int64_t next, bool broken) {
    m_disk = -1;
    if (diskCount == 0) {
        if (m_length == 0) {
            Add(true, "no-disk", -1, -1, -1, "the file is empty");
        } else {
            Add(true, "no-disk", -1, -1, -1, "no complete disk header in the file's %lld %s",
                static_cast<long long>(m_length), Bytes(m_length));
        }
        return;
    }
    if (broken || next >= m_length) {
        return; // the disks' own findings say what is wrong
    }
    if (diskCount == D88Image::kMaxDisks && m_length - next >= d88::kDiskHeaderSize) {
        Add(true, "disk-limit", -1, -1, -1,
            "more disks follow from offset %lld; only the first %d are read",
            static_cast<long long>(next), D88Image::kMaxDisks);
    } else {
        Add(true, "trailing-bytes", -1, -1, -1, "%lld %s after the last disk (from offset %lld)",
            static_cast<long long>(m_length - next), Bytes(m_length - next),
            static_cast<long long>(next));
    }
}

} // namespace

std::vector<Implausibility> WhyNotD88(D88Image& image) {
    d88::HeaderPlausibility judged{};
    if (!d88::JudgeImage(image, judged)) {
        const std::int64_t length = image.GetImageLength();
        if (length >= d88::kDiskHeaderSize) {
            return {}; // a read that failed is no verdict on the file
        }
        return {Implausibility{
            "too-short", length == 0 ? std::string("the file is empty")
                                     : Format("%lld %s, shorter than one disk header (%d bytes)",
                                              static_cast<long long>(length), Bytes(length),
                                              d88::kDiskHeaderSize)}};
    }
    std::vector<Implausibility> reasons;
    if (judged.IsD88()) {
        return reasons;
    }
    for (int i = 0; i < d88::kHeaderTestCount; ++i) {
        const auto test = static_cast<d88::HeaderTest>(i);
        if (judged.Failed(test)) {
            char text[128];
            d88::DescribeFailure(judged, test, text, sizeof text);
            reasons.push_back(Implausibility{d88::HeaderTestKey(test), text});
        }
    }
    return reasons;
}

std::string NotD88Text(const std::vector<Implausibility>& reasons) {
    // The strongest few say it; the JSON document lists them all.
    constexpr std::size_t kShown = 3;
    std::string text = "not a D88 image";
    for (std::size_t i = 0; i < reasons.size() && i < kShown; ++i) {
        text += (i == 0 ? ": " : "; ") + reasons[i].text;
    }
    return text;
}

CheckResult CheckImage(D88Image& image, const std::vector<Implausibility>& notD88) {
    Checker checker(image);
    if (!notD88.empty() && image.GetDiskCount() > 0) {
        // First, since it says how to read all the rest: findings about bytes that were never
        // a disk image. A file with no disk header has its own finding below.
        checker.Add(true, "not-d88", -1, -1, -1, "%s", NotD88Text(notD88).c_str());
    }
    std::vector<std::int64_t> offsets;
    std::int64_t next = 0;
    bool broken = false;
    const std::int32_t count = image.GetDiskCount();
    for (std::int32_t disk = 0; disk < count; ++disk) {
        if (!image.SelectDisk(disk)) {
            continue;
        }
        const std::int64_t offset = image.GetDiskOffset();
        next = offset + image.GetDiskSize();
        broken = broken || image.GetDiskSize() < d88::kDiskHeaderSize;
        // A disk at an earlier disk's offset is that disk again; its findings stand once.
        if (std::find(offsets.begin(), offsets.end(), offset) != offsets.end()) {
            continue;
        }
        offsets.push_back(offset);
        checker.CheckDisk(disk, offset);
    }
    checker.CheckChainEnd(count, next, broken);
    return checker.Take();
}
