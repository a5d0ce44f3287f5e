// d88info's report. The verdict for each disk comes from the very functions d88cut runs
// (SelectForWalk, ReadIdentificationSector, SetDiskLetter, ListDiskAFiles) and the same reader
// calls, so the two commands cannot disagree about an image.
#include "Report.h"

#include "DiskWalk.h"
#include "Extract.h"
#include "Identify.h"

#include <cstdint>

namespace {

// A real track holds a few dozen sectors at most (26 on an 8-inch or 2HD track of 128-byte
// sectors, a little more on copy-protected ones); a track whose sector counts never end it, as
// in a chain of headers with count 0, is listed this far and no further.
constexpr std::int32_t kMaxListedSectors = 256;

// Large enough for any file d88cut cuts and for one more ID than a track's listing shows, which
// tells whether the listing was cut.
std::uint8_t g_scratch[4 * 65536];
static_assert(sizeof g_scratch >= d88::kIdSize * (kMaxListedSectors + 1), "room for the IDs");

const char* MediaName(std::int32_t type) {
    switch (type) {
    case 0x00:
        return "2D";
    case 0x10:
        return "2DD";
    case 0x20:
        return "2HD";
    case 0x30:
        return "1D";
    case 0x40:
        return "1DD";
    default:
        return nullptr;
    }
}

} // namespace

void PrintEscaped(const char* text, Output& out) {
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\') {
            out.Printf("\\%c", byte);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.Put(static_cast<char>(byte));
        } else {
            out.Printf("\\x%02X", byte);
        }
    }
}

namespace {

// The name between double quotes, so that leading or trailing spaces show.
void PrintName(const char* name, Output& out) {
    out.Put('"');
    PrintEscaped(name, out);
    out.Put('"');
}

std::int32_t ListIds(D88Image& image, std::int32_t track) {
    return image.ReadTrackIds(track, g_scratch, d88::kIdSize * (kMaxListedSectors + 1));
}

int CountPresentTracks(D88Image& image) {
    int present = 0;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        present += image.ReadTrackIds(track, g_scratch, d88::kIdSize) > 0 ? 1 : 0;
    }
    return present;
}

// Why the identification sector cannot be read in full.
void PrintIdFailure(D88Image& image, Output& out) {
    if (image.GetCurrentDisk() < 0) {
        out.Put("its disk header cannot be read");
        return;
    }
    if (image.ReadTrackIds(idsector::kTrack, g_scratch, d88::kIdSize) == 0) {
        out.Printf("track %d absent", idsector::kTrack);
        return;
    }
    const std::int32_t stored =
        image.ReadSector(idsector::kTrack, idsector::kCylinder, idsector::kHead, idsector::kRecord,
                         idsector::kSizeCode, g_scratch, idsector::kLength);
    if (stored == 0) {
        out.Printf("no sector C %d H %d R %d N %d in track %d", idsector::kCylinder,
                   idsector::kHead, idsector::kRecord, idsector::kSizeCode, idsector::kTrack);
    } else {
        out.Printf("only %d of %d bytes stored", stored, idsector::kLength);
    }
}

void PrintDiskAFiles(D88Image& image, std::int32_t disk, Output& out) {
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (const DiskAFile& file : files) {
        const std::int32_t wanted = file.skip + file.length;
        const std::int32_t readable =
            image.ReadSectors(file.track, file.c, file.h, file.r, file.n, g_scratch, wanted);
        out.Printf("disk %d: d88cut: %s: ", disk, file.name);
        if (readable == wanted) {
            out.Printf("cut, %d bytes\n", file.length);
        } else if (readable == 0) {
            out.Printf("not cut, first sector unreadable (track %d C %d H %d R %d)\n", file.track,
                       file.c, file.h, file.r);
        } else {
            out.Printf("not cut, only %d of %d bytes readable\n", readable, wanted);
        }
    }
}

// What d88cut does with the selected disk; false when its walk ends here.
bool PrintVerdict(D88Image& image, std::int32_t disk, Output& out) {
    if (ReadIdentificationSector(image, g_scratch) == 0) {
        out.Printf("disk %d: d88cut: identification sector unreadable (", disk);
        PrintIdFailure(image, out);
        out.Put("): the walk ends here\n");
        return false;
    }
    const char letter = SetDiskLetter(g_scratch);
    if (letter == 0) {
        out.Printf("disk %d: d88cut: no known signature (sector begins %02X %02X)\n", disk,
                   g_scratch[0], g_scratch[1]);
        return true;
    }
    out.Printf("disk %d: d88cut: Disk %c\n", disk, letter);
    if (letter == 'A') {
        PrintDiskAFiles(image, disk, out);
    }
    return true;
}

void PrintTracks(D88Image& image, std::int32_t disk, Output& out) {
    out.Printf("disk %d: tracks:\n", disk);
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        const std::int32_t bytes = ListIds(image, track);
        if (bytes == 0) {
            continue;
        }
        const bool cut = bytes / d88::kIdSize > kMaxListedSectors;
        const std::int32_t count = cut ? kMaxListedSectors : bytes / d88::kIdSize;
        if (cut) {
            out.Printf("%d: more than %d sectors:", track, kMaxListedSectors);
        } else {
            out.Printf("%d: %d sector%s:", track, count, count == 1 ? "" : "s");
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* id = g_scratch + d88::kIdSize * i;
            out.Printf(" %d", id[d88::kIdROffset]);
            // C, H and N only where they are not the ones the track index implies.
            const bool otherC = id[d88::kIdCOffset] != track / 2;
            const bool otherH = id[d88::kIdHOffset] != track % 2;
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
        if (cut) {
            out.Printf(" (listing cut after %d: the sector counts never end the track)",
                       kMaxListedSectors);
        }
        out.Put('\n');
    }
}

// The first disk before `disk` whose header the index found at the same file offset, or -1.
// Leaves `disk` selected.
std::int32_t EarlierDiskAtSameOffset(D88Image& image, std::int32_t disk) {
    const std::int32_t offset = image.GetDiskOffset();
    std::int32_t same = -1;
    for (std::int32_t earlier = 0; earlier < disk && same < 0; ++earlier) {
        if (SelectForWalk(image, earlier) && image.GetDiskOffset() == offset) {
            same = earlier;
        }
    }
    SelectForWalk(image, disk);
    return same;
}

} // namespace

void PrintReport(D88Image& image, const char* path, bool tracks, Output& out) {
    const std::int32_t count = image.GetDiskCount();
    out.Put("image: ");
    PrintEscaped(path, out);
    out.Put('\n');
    out.Printf("disks: %d\n", count);
    std::int32_t walkEnd = -1; // the disk at which d88cut's walk ends, if it does
    for (std::int32_t disk = 0; disk < count; ++disk) {
        // As d88cut's walk: the same selection and geometry, then the same lookups.
        const bool selected = SelectForWalk(image, disk);
        if (selected) {
            out.Printf("disk %d: offset %d\n", disk, image.GetDiskOffset());
            out.Printf("disk %d: size %d\n", disk, image.GetDiskSize());
            const std::int32_t media = image.GetMediaType();
            const char* mediaName = MediaName(media);
            out.Printf("disk %d: media type 0x%02X%s%s\n", disk, media,
                       mediaName != nullptr ? " " : "", mediaName != nullptr ? mediaName : "");
            out.Printf("disk %d: name ", disk);
            PrintName(image.GetDiskName(), out);
            out.Printf("\ndisk %d: tracks present %d\n", disk, CountPresentTracks(image));
        } else {
            out.Printf("disk %d: header cannot be read\n", disk);
        }
        if (walkEnd >= 0) {
            out.Printf("disk %d: d88cut: not reached, its walk ends at disk %d\n", disk, walkEnd);
        } else if (!PrintVerdict(image, disk, out)) {
            walkEnd = disk;
        }
        if (tracks && selected) {
            // A disk size of 0 makes the next disk start where this one does: the same tracks,
            // which a hostile image repeats up to the 64-disk limit.
            const std::int32_t same = EarlierDiskAtSameOffset(image, disk);
            if (same >= 0) {
                out.Printf("disk %d: tracks: as disk %d, which starts at the same offset\n", disk,
                           same);
            } else {
                PrintTracks(image, disk, out);
            }
        }
    }
}
