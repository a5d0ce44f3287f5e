#include "D88Plausibility.h"

#include <cstdio>

namespace d88 {

namespace {

// A disk size this far past the end of the file is no truncation: a download or copy cut short
// keeps some of the disk, but a 1 KB text file read as a header states a disk of 1.7 GB.
bool FarPastTheFile(std::int32_t size, std::int64_t fileLength) {
    return std::int64_t{size} - fileLength > fileLength;
}

void Fail(HeaderPlausibility& judged, HeaderTest test) {
    judged.failed |= 1u << static_cast<unsigned>(test);
    ++judged.failures;
}

} // namespace

int TrackTableEntries(const DiskHeader& header) {
    for (int track = 0; track < kTrackCount; ++track) {
        const std::int32_t offset = header.GetTrackOffset(track);
        if (offset != 0) {
            return offset == kShortTableStart ? kShortTableEntries : kTrackCount;
        }
    }
    return kTrackCount;
}

namespace {

// The lowest track offset other than 0 (signed) among the first `entries` entries, or 0 when no
// track is present.
std::int32_t LowestOffsetOf(const DiskHeader& header, int entries) {
    std::int32_t lowest = 0;
    for (int track = 0; track < entries; ++track) {
        const std::int32_t offset = header.GetTrackOffset(track);
        if (offset != 0 && (lowest == 0 || offset < lowest)) {
            lowest = offset;
        }
    }
    return lowest;
}

} // namespace

HeaderPlausibility JudgeFirstDiskHeader(const std::uint8_t* header, std::int64_t fileLength) {
    DiskHeader disk;
    for (int i = 0; i < kDiskHeaderSize; ++i) {
        disk.bytes[i] = header[i];
    }
    HeaderPlausibility judged{};
    judged.diskSize = disk.GetDiskSize();
    judged.fileLength = fileLength;
    judged.mediaType = disk.GetMediaType();
    judged.writeProtect = disk.GetWriteProtect();
    judged.backTrack = -1;

    if (judged.diskSize < kDiskHeaderSize || FarPastTheFile(judged.diskSize, fileLength)) {
        Fail(judged, HeaderTest::DiskSize);
    }
    const int entries = TrackTableEntries(disk);
    std::int32_t first = LowestOffsetOf(disk, entries);
    if (first != kDiskHeaderSize && first != kShortTableStart &&
        LowestOffsetOf(disk, kShortTableEntries) == kShortTableStart) {
        // An old writer's table of 160 entries whose tracks are not stored in index order: read
        // as 164 entries, its first track's sector headers stand in entries 160 to 163 as offsets
        // into the header. Its first track is where a first track starts; the falling offsets
        // are its one damage, which the track-order test names.
        first = kShortTableStart;
    }
    judged.firstTrack = first;
    if (first == 0) {
        // A disk that is its header alone is an unformatted disk; anything larger holds tracks.
        if (judged.diskSize != kDiskHeaderSize) {
            Fail(judged, HeaderTest::Tracks);
        }
    } else if (first != kDiskHeaderSize && first != kShortTableStart) {
        Fail(judged, HeaderTest::FirstTrack);
    }
    // One damaged entry fails one test. The order test looks at the offsets where a track can
    // start outside the header: 0x2A0, where an old writer's first track is, and 0x2B0 on. Those
    // below (negative, into the header) are the first-track test's, and so is the first track
    // in index order when that test fails: a first track moved up makes the next one fall.
    std::int32_t previous = 0;
    bool firstLeftOut = !judged.Failed(HeaderTest::FirstTrack);
    for (int track = 0; track < entries; ++track) {
        const std::int32_t offset = disk.GetTrackOffset(track);
        if (offset != kShortTableStart && offset < kDiskHeaderSize) {
            continue;
        }
        if (!firstLeftOut) {
            firstLeftOut = true;
            continue;
        }
        if (offset < previous) {
            judged.backTrack = track;
            Fail(judged, HeaderTest::TrackOrder);
            break;
        }
        previous = offset;
    }
    if (MediaTypeName(judged.mediaType) == nullptr) {
        Fail(judged, HeaderTest::MediaType);
    }
    if (!IsKnownWriteProtect(judged.writeProtect)) {
        Fail(judged, HeaderTest::WriteProtect);
    }
    return judged;
}

void DescribeFailure(const HeaderPlausibility& judged, HeaderTest test, char* text,
                     std::size_t size) {
    if (size == 0) {
        return;
    }
    text[0] = '\0';
    if (!judged.Failed(test)) {
        return;
    }
    switch (test) {
    case HeaderTest::DiskSize:
        // The header's fields as it stores them, unsigned: a "negative" size is a large one.
        std::snprintf(text, size, "disk size %lu in a file of %lld bytes",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(judged.diskSize)),
                      static_cast<long long>(judged.fileLength));
        break;
    case HeaderTest::FirstTrack:
        std::snprintf(text, size, "first track at offset %lu",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(judged.firstTrack)));
        break;
    case HeaderTest::TrackOrder:
        std::snprintf(text, size, "track offsets fall at track %d", judged.backTrack);
        break;
    case HeaderTest::Tracks:
        std::snprintf(text, size, "no track in a disk of %lu bytes",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(judged.diskSize)));
        break;
    case HeaderTest::MediaType:
        std::snprintf(text, size, "unknown media type 0x%02X", judged.mediaType);
        break;
    case HeaderTest::WriteProtect:
        std::snprintf(text, size, "write-protect byte 0x%02X", judged.writeProtect);
        break;
    }
}

const char* HeaderTestKey(HeaderTest test) {
    switch (test) {
    case HeaderTest::DiskSize:
        return "disk-size";
    case HeaderTest::FirstTrack:
        return "first-track";
    case HeaderTest::TrackOrder:
        return "track-order";
    case HeaderTest::Tracks:
        return "no-tracks";
    case HeaderTest::MediaType:
        return "media-type";
    case HeaderTest::WriteProtect:
        break;
    }
    return "write-protect";
}

bool JudgeImage(D88Image& image, HeaderPlausibility& judged) {
    const std::int64_t length = image.GetImageLength();
    DiskHeader header;
    if (length < kDiskHeaderSize || !image.ReadBytes(0, header.bytes, kDiskHeaderSize)) {
        return false;
    }
    judged = JudgeFirstDiskHeader(header.bytes, length);
    return true;
}

} // namespace d88
