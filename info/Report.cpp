// d88info's report. The verdict for each disk comes from the very functions d88cut runs
// (SelectForWalk, ReadIdentificationSector, SetDiskLetter, ListDiskAFiles) and the same reader
// calls, so the two commands cannot disagree about an image.
#include "Report.h"

#include "DiskWalk.h"
#include "Extract.h"
#include "Identify.h"

#include <cstdint>

namespace {

// Large enough for any file d88cut cuts and for the ID list of a track whose sector counts
// carry the listing far past its end.
std::uint8_t g_scratch[4 * 65536];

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

// The name between double quotes: printable ASCII as it is, anything else as \xNN.
void PrintName(const char* name, std::FILE* out) {
    std::fputc('"', out);
    for (const char* p = name; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\') {
            std::fprintf(out, "\\%c", byte);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            std::fputc(byte, out);
        } else {
            std::fprintf(out, "\\x%02X", byte);
        }
    }
    std::fputc('"', out);
}

std::int32_t ListIds(D88Image& image, std::int32_t track) {
    return image.ReadTrackIds(track, g_scratch, static_cast<std::int32_t>(sizeof g_scratch));
}

int CountPresentTracks(D88Image& image) {
    int present = 0;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        present += image.ReadTrackIds(track, g_scratch, d88::kIdSize) > 0 ? 1 : 0;
    }
    return present;
}

// Why the identification sector cannot be read in full.
void PrintIdFailure(D88Image& image, std::FILE* out) {
    if (image.GetCurrentDisk() < 0) {
        std::fputs("its disk header cannot be read", out);
        return;
    }
    if (image.ReadTrackIds(idsector::kTrack, g_scratch, d88::kIdSize) == 0) {
        std::fprintf(out, "track %d absent", idsector::kTrack);
        return;
    }
    const std::int32_t stored =
        image.ReadSector(idsector::kTrack, idsector::kCylinder, idsector::kHead, idsector::kRecord,
                         idsector::kSizeCode, g_scratch, idsector::kLength);
    if (stored == 0) {
        std::fprintf(out, "no sector C %d H %d R %d N %d in track %d", idsector::kCylinder,
                     idsector::kHead, idsector::kRecord, idsector::kSizeCode, idsector::kTrack);
    } else {
        std::fprintf(out, "only %d of %d bytes stored", stored, idsector::kLength);
    }
}

void PrintDiskAFiles(D88Image& image, std::int32_t disk, std::FILE* out) {
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (const DiskAFile& file : files) {
        const std::int32_t wanted = file.skip + file.length;
        const std::int32_t readable =
            image.ReadSectors(file.track, file.c, file.h, file.r, file.n, g_scratch, wanted);
        std::fprintf(out, "disk %d: d88cut: %s: ", disk, file.name);
        if (readable == wanted) {
            std::fprintf(out, "cut, %d bytes\n", file.length);
        } else if (readable == 0) {
            std::fprintf(out, "not cut, first sector unreadable (track %d C %d H %d R %d)\n",
                         file.track, file.c, file.h, file.r);
        } else {
            std::fprintf(out, "not cut, only %d of %d bytes readable\n", readable, wanted);
        }
    }
}

// What d88cut does with the selected disk; false when its walk ends here.
bool PrintVerdict(D88Image& image, std::int32_t disk, std::FILE* out) {
    if (ReadIdentificationSector(image, g_scratch) == 0) {
        std::fprintf(out, "disk %d: d88cut: identification sector unreadable (", disk);
        PrintIdFailure(image, out);
        std::fputs("): the walk ends here\n", out);
        return false;
    }
    const char letter = SetDiskLetter(g_scratch);
    if (letter == 0) {
        std::fprintf(out, "disk %d: d88cut: no known signature (sector begins %02X %02X)\n", disk,
                     g_scratch[0], g_scratch[1]);
        return true;
    }
    std::fprintf(out, "disk %d: d88cut: Disk %c\n", disk, letter);
    if (letter == 'A') {
        PrintDiskAFiles(image, disk, out);
    }
    return true;
}

void PrintTracks(D88Image& image, std::int32_t disk, std::FILE* out) {
    std::fprintf(out, "disk %d: tracks:\n", disk);
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
        const std::int32_t bytes = ListIds(image, track);
        if (bytes == 0) {
            continue;
        }
        const std::int32_t count = bytes / d88::kIdSize;
        std::fprintf(out, "%d: %d sector%s:", track, count, count == 1 ? "" : "s");
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* id = g_scratch + d88::kIdSize * i;
            std::fprintf(out, " %d", id[d88::kIdROffset]);
            // C, H and N only where they are not the ones the track index implies.
            const bool otherC = id[d88::kIdCOffset] != track / 2;
            const bool otherH = id[d88::kIdHOffset] != track % 2;
            const bool otherN = id[d88::kIdNOffset] != 1;
            if (otherC || otherH || otherN) {
                const char* space = "";
                std::fputc('(', out);
                if (otherC) {
                    std::fprintf(out, "C %d", id[d88::kIdCOffset]);
                    space = " ";
                }
                if (otherH) {
                    std::fprintf(out, "%sH %d", space, id[d88::kIdHOffset]);
                    space = " ";
                }
                if (otherN) {
                    std::fprintf(out, "%sN %d", space, id[d88::kIdNOffset]);
                }
                std::fputc(')', out);
            }
        }
        std::fputc('\n', out);
    }
}

} // namespace

void PrintReport(D88Image& image, const char* path, bool tracks, std::FILE* out) {
    const std::int32_t count = image.GetDiskCount();
    std::fprintf(out, "image: %s\n", path);
    std::fprintf(out, "disks: %d\n", count);
    std::int32_t walkEnd = -1; // the disk at which d88cut's walk ends, if it does
    for (std::int32_t disk = 0; disk < count; ++disk) {
        // As d88cut's walk: the same selection and geometry, then the same lookups.
        const bool selected = SelectForWalk(image, disk);
        if (selected) {
            std::fprintf(out, "disk %d: offset %d\n", disk, image.GetDiskOffset());
            std::fprintf(out, "disk %d: size %d\n", disk, image.GetDiskSize());
            const std::int32_t media = image.GetMediaType();
            const char* mediaName = MediaName(media);
            std::fprintf(out, "disk %d: media type 0x%02X%s%s\n", disk, media,
                         mediaName != nullptr ? " " : "", mediaName != nullptr ? mediaName : "");
            std::fprintf(out, "disk %d: name ", disk);
            PrintName(image.GetDiskName(), out);
            std::fprintf(out, "\ndisk %d: tracks present %d\n", disk, CountPresentTracks(image));
        } else {
            std::fprintf(out, "disk %d: header cannot be read\n", disk);
        }
        if (walkEnd >= 0) {
            std::fprintf(out, "disk %d: d88cut: not reached, its walk ends at disk %d\n", disk,
                         walkEnd);
        } else if (!PrintVerdict(image, disk, out)) {
            walkEnd = disk;
        }
        if (tracks && selected) {
            PrintTracks(image, disk, out);
        }
    }
}
