/*
 * Turns Disk descriptions into D88 bytes, and builds the sample disks and expected file contents
 * to compare with a reader's output. FormattedDisk supplies the base, SetDisk marks it and
 * CompactSetDisk thins it out; callers may then alter sectors or set overrides before WriteDisk
 * serialises the result. Overrides change only header fields, never where data is placed.
 * ExpectedRun works on the Disk structure itself, so it never depends on the serialised offsets or
 * counts.
 */
#include "D88Writer.h"

#include <algorithm>
#include <cstdio>

namespace d88w {

namespace {

void PutLE16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLE32(Bytes& out, std::size_t at, std::uint32_t value) {
    PutLE16(out, at, value & 0xFFFF);
    PutLE16(out, at + 2, value >> 16);
}

// Appends header and data for each sector in vector order. Header bytes 9 to 13 stay 0. The data
// goes in whole even when dataSize states another length, so such an override puts the next header
// where a reader trusting the field won't look.
void AppendTrack(Bytes& out, const Track& track) {
    for (const Sector& sector : track.sectors) {
        const std::size_t at = out.size();
        out.resize(at + 16, 0);
        out[at + 0] = sector.c;
        out[at + 1] = sector.h;
        out[at + 2] = sector.r;
        out[at + 3] = sector.n;
        PutLE16(out, at + 4,
                sector.count.value_or(static_cast<std::uint16_t>(track.sectors.size())));
        out[at + 6] = sector.density;
        out[at + 7] = sector.deleted;
        out[at + 8] = sector.status;
        PutLE16(out, at + 14,
                sector.dataSize.value_or(static_cast<std::uint16_t>(sector.data.size())));
        out.insert(out.end(), sector.data.begin(), sector.data.end());
    }
}

} // namespace

Bytes WriteDisk(const Disk& disk) {
    // The table's length decides where the first track starts: 164 entries give 0x20 + 656 =
    // 0x2B0, 160 give 0x2A0. Tracks at or past the clamped count are not written.
    const int entries = std::clamp(disk.trackTableEntries, 0, kTrackCount);
    Bytes out(0x20 + 4 * static_cast<std::size_t>(entries), 0);
    for (std::size_t i = 0; i < disk.name.size() && i < 16; ++i) {
        out[i] = static_cast<std::uint8_t>(disk.name[i]);
    }
    out[0x1A] = disk.writeProtect;
    out[0x1B] = disk.mediaType;
    for (int t = 0; t < entries; ++t) {
        std::uint32_t offset = 0;
        if (disk.tracks[t]) {
            // Taken before the append, so it is the track's first header, counted from this disk's
            // start. An absent track keeps offset 0.
            offset = static_cast<std::uint32_t>(out.size());
            AppendTrack(out, *disk.tracks[t]);
        }
        PutLE32(out, 0x20 + 4 * t, disk.trackOffsets[t].value_or(offset));
    }
    out.insert(out.end(), disk.trailer.begin(), disk.trailer.end());
    // Filled in last, once the tracks and trailer have settled the size.
    PutLE32(out, 0x1C, disk.diskSize.value_or(static_cast<std::uint32_t>(out.size())));
    return out;
}

Bytes WriteImage(const std::vector<Disk>& disks) {
    Bytes out;
    for (const Disk& disk : disks) {
        const Bytes bytes = WriteDisk(disk);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

bool SaveFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty vector's data() may be null, which fwrite must not be given even for 0 bytes.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first so that it happens even after a short write; it can also report a
    // failure to flush buffered bytes.
    return std::fclose(file) == 0 && written;
}

Bytes PatternData(int track, int r, std::size_t size) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The i >> 8 term shifts each further 256-byte block by one, as i * 3 alone repeats every
        // 256 bytes. Track 72, R 5 starts with 2719 mod 256 = 159.
        data[i] = static_cast<std::uint8_t>(track * 37 + r * 11 + i * 3 + (i >> 8));
    }
    return data;
}

Disk FormattedDisk(int cylinders, int sectorsPerTrack) {
    Disk disk;
    for (int t = 0; t < cylinders * 2 && t < kTrackCount; ++t) {
        Track track;
        for (int r = 1; r <= sectorsPerTrack; ++r) {
            Sector sector;
            sector.c = static_cast<std::uint8_t>(t / 2);
            sector.h = static_cast<std::uint8_t>(t % 2);
            sector.r = static_cast<std::uint8_t>(r);
            sector.n = 1;
            sector.data = PatternData(t, r, 256);
            track.sectors.push_back(sector);
        }
        disk.tracks[t] = track;
    }
    return disk;
}

Disk SetDisk(char letter) {
    Disk disk = FormattedDisk(40, 16);
    disk.name = std::string("SET DISK ") + letter;
    // Index 15 is R 16, since FormattedDisk stores records from R 1 upwards.
    Bytes& id = disk.tracks[79]->sectors[15].data;
    id[0] = 'D';
    id[1] = static_cast<std::uint8_t>(letter);
    return disk;
}

Disk CompactSetDisk(char letter) {
    Disk disk = SetDisk(letter);
    for (int t = 0; t < kTrackCount; ++t) {
        if (t < 72 || (t > 75 && t != 79)) {
            disk.tracks[t].reset();
        }
    }
    return disk;
}

// The first match in stored order wins. The pointer lasts only until the track's sector vector is
// changed.
Sector* FindSector(Disk& disk, int track, int r) {
    for (Sector& sector : disk.tracks[track]->sectors) {
        if (sector.r == r) {
            return &sector;
        }
    }
    return nullptr;
}

// Removes only the first match. The remaining headers' default count drops by one when the disk is
// written.
void RemoveSector(Disk& disk, int track, int r) {
    auto& sectors = disk.tracks[track]->sectors;
    for (auto it = sectors.begin(); it != sectors.end(); ++it) {
        if (it->r == r) {
            sectors.erase(it);
            return;
        }
    }
}

// The runs follow on from each other: DRIVER's 13 sectors are track 72, R 5 to 16, then track 73,
// R 1.
const FileRun kSetFiles[4] = {
    {"DRIVER", 72, 5, 3328},
    {"MUS00", 73, 4, 4608},
    {"MUS01", 74, 6, 1536},
    {"MUS02", 74, 12, 1536},
};

Bytes ExpectedRun(const Disk& disk, int track, int firstSector, int length) {
    Bytes out;
    int r = firstSector;
    while (static_cast<int>(out.size()) < length) {
        if (track >= kTrackCount || !disk.tracks[track]) {
            return {};
        }
        const Sector* found = nullptr;
        for (const Sector& sector : disk.tracks[track]->sectors) {
            if (sector.c == track / 2 && sector.h == track % 2 && sector.r == r && sector.n == 1) {
                found = &sector;
                break;
            }
        }
        if (found == nullptr || found->data.size() < 256) {
            return {};
        }
        // The last sector may be used in part: a length of 300 takes 256 bytes, then 44.
        const std::size_t take = std::min<std::size_t>(256, length - out.size());
        out.insert(out.end(), found->data.begin(), found->data.begin() + take);
        if (++r > 16) {
            r = 1;
            ++track;
        }
    }
    return out;
}

} // namespace d88w
