/*
 * Builds five kinds of formatted disk in memory, Hu-BASIC, N88-BASIC, F-BASIC, FAT12 and CP/M, and
 * turns them into D88 disks. A builder fills a blank disk, lays down the system's tables, then
 * handles each file in list order: WriteData spreads its bytes over the given clusters, the chain
 * goes into the FAT (CP/M has none and lists its blocks in the entry), and a directory entry is
 * put in the next slot. Clusters are not checked for overlap, so where two files share one the
 * later write wins. ToDisk comes last and gives the logical sectors their IDs.
 */
#include "FsLayouts.h"

#include <algorithm>

namespace d88w {

// The position is taken as one linear byte address, so `offset` may exceed a sector: with 256-byte
// sectors, sector 2 and offset 300 give address 812, which is byte 44 of sector 3. Bytes past the
// last sector are dropped, which lets a chain run off the disk. Every sector must hold
// SectorSize() bytes, as BlankLogicalDisk makes them.
void LogicalDisk::Put(int sector, int offset, const Bytes& bytes) {
    const int size = SectorSize();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const long at = static_cast<long>(sector) * size + offset + static_cast<long>(i);
        const std::size_t s = static_cast<std::size_t>(at / size);
        if (s < sectors.size()) {
            sectors[s][static_cast<std::size_t>(at % size)] = bytes[i];
        }
    }
}

// Unlike Put, this does not carry an offset into the next sector: a sector or offset out of range
// throws std::out_of_range. Callers split the address themselves.
std::uint8_t LogicalDisk::Get(int sector, int offset) const {
    return sectors.at(static_cast<std::size_t>(sector)).at(static_cast<std::size_t>(offset));
}

LogicalDisk BlankLogicalDisk(int tracks, int sectorsPerTrack, int n, std::uint8_t mediaType,
                             std::uint8_t fill) {
    LogicalDisk disk;
    disk.tracks = tracks;
    disk.sectorsPerTrack = sectorsPerTrack;
    disk.n = n;
    disk.mediaType = mediaType;
    // Size code n stands for 128 << n bytes: 1 gives 256, 2 gives 512, 3 gives 1024.
    disk.sectors.assign(static_cast<std::size_t>(tracks * sectorsPerTrack),
                        Bytes(static_cast<std::size_t>(128 << n), fill));
    return disk;
}

// `order` changes only where a sector is stored, never what it holds: the data follows R. With {1,
// 3, 2} the second stored sector has R 3 and the track's third logical sector. A non-empty order
// needs at least sectorsPerTrack entries, each from 1 to sectorsPerTrack, since they index
// `sectors` directly. Tracks beyond the D88 table's 164 are left out.
Disk ToDisk(const LogicalDisk& logical, const std::vector<int>& order) {
    Disk disk;
    disk.mediaType = logical.mediaType;
    for (int t = 0; t < logical.tracks && t < kTrackCount; ++t) {
        Track track;
        for (int i = 0; i < logical.sectorsPerTrack; ++i) {
            const int r = order.empty() ? i + 1 : order[static_cast<std::size_t>(i)];
            Sector sector;
            // Tracks alternate heads: track 5 is cylinder 2, head 1.
            sector.c = static_cast<std::uint8_t>(t / 2);
            sector.h = static_cast<std::uint8_t>(t % 2);
            sector.r = static_cast<std::uint8_t>(r);
            sector.n = static_cast<std::uint8_t>(logical.n);
            sector.data =
                logical.sectors[static_cast<std::size_t>(t * logical.sectorsPerTrack + r - 1)];
            track.sectors.push_back(sector);
        }
        disk.tracks[static_cast<std::size_t>(t)] = track;
    }
    return disk;
}

namespace {

// Longer input is cut to `size`, so a field never pushes the ones after it out of place.
Bytes Padded(const Bytes& bytes, std::size_t size) {
    Bytes out(bytes.begin(),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
    out.resize(size, ' ');
    return out;
}

Bytes Le16(std::uint32_t value) {
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes Le32(std::uint32_t value) {
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Writes the file's bytes across its clusters (`first` the logical sector of cluster 0) and
// returns the sectors its last cluster holds of them (at least 1).
int WriteData(LogicalDisk& disk, const FileSpec& file, int first, int sectorsPerCluster) {
    const int clusterBytes = sectorsPerCluster * disk.SectorSize();
    std::size_t at = 0;
    int lastSectors = 1;
    // Bytes are handed out in chain order, so a fragmented chain scatters them as a reader will
    // collect them. Data beyond the last cluster is not written, and clusters beyond the data keep
    // what they held.
    for (const int cluster : file.clusters) {
        const std::size_t take =
            std::min<std::size_t>(clusterBytes, file.data.size() - std::min(at, file.data.size()));
        // A cluster that would start before sector 0 is not written, but its share of the data is
        // still used up below, so later clusters keep their right bytes.
        if (take > 0 && first + cluster * sectorsPerCluster >= 0) {
            disk.Put(first + cluster * sectorsPerCluster, 0,
                     Bytes(file.data.begin() + static_cast<std::ptrdiff_t>(at),
                           file.data.begin() + static_cast<std::ptrdiff_t>(at + take)));
        }
        // Rounded up to whole sectors: 300 bytes left for a cluster of 256-byte sectors give 2.
        // The value of the last pass is returned, and a cluster without data counts as 1, because
        // the BASICs' end codes have to name at least one sector.
        lastSectors =
            std::max<int>(1, static_cast<int>((take + disk.SectorSize() - 1) / disk.SectorSize()));
        at += take;
    }
    return lastSectors;
}

// A one-byte-a-cluster FAT's chain: each cluster names the next, the last `last`.
void WriteByteChain(LogicalDisk& disk, int fatSector, int fatOffset, const FileSpec& file,
                    int last) {
    for (std::size_t i = 0; i < file.clusters.size(); ++i) {
        const int cluster = file.clusters[i];
        // Clusters {5, 9} with `last` 0x8F set entry 5 to 9 and entry 9 to 0x8F. A loop is made
        // through `last`: {5, 6} with 5 leads from 6 back to 5. Repeating a cluster in the list
        // does not loop, as its later entry replaces the earlier one.
        const int value = i + 1 < file.clusters.size() ? file.clusters[i + 1] : last;
        // The table is one sector long; an entry outside it is skipped so that it cannot spill
        // into the next sector.
        if (cluster >= 0 && fatOffset + cluster < disk.SectorSize()) {
            disk.PutByte(fatSector, fatOffset + cluster, static_cast<std::uint8_t>(value));
        }
    }
}

} // namespace

LogicalDisk HuBasicDisk(const std::vector<FileSpec>& files) {
    LogicalDisk disk = BlankLogicalDisk(80, 16, 1, 0x00, 0xE5);
    Bytes fat(256, 0x00);
    // Clusters are whole tracks here: cluster 0 holds this FAT and cluster 1 the directory, so
    // both are marked in use. 0x8F is the end code for all 16 sectors (0x80 + 16 - 1).
    fat[0] = 0x01;
    fat[1] = 0x8F;
    // The disk has 80 tracks, so entries 80 to 127 have no cluster behind them and must not look
    // free.
    std::fill(fat.begin() + 80, fat.begin() + 128, 0x8F);
    disk.Put(kHuBasicFatSector, 0, fat);
    disk.Put(16, 0, Bytes(16 * 256, 0xFF));
    int slot = 0;
    for (const FileSpec& file : files) {
        // WriteData goes first because its sector count makes the end code: 300 bytes in the last
        // cluster take 2 sectors, code 0x81.
        const int sectors = WriteData(disk, file, 0, 16);
        WriteByteChain(disk, kHuBasicFatSector, 0, file,
                       file.lastCode.value_or(0x80 + sectors - 1));
        Bytes entry;
        entry.push_back(file.deleted ? 0x00 : file.attribute);
        const Bytes name = Padded(file.name, 13), ext = Padded(file.ext, 3);
        entry.insert(entry.end(), name.begin(), name.end());
        entry.insert(entry.end(), ext.begin(), ext.end());
        entry.push_back(0x20);
        // The field has 16 bits, so only the low half of a larger size is stored: 70000 becomes
        // 4464.
        const Bytes size = Le16(file.size.value_or(static_cast<std::uint32_t>(file.data.size())));
        entry.insert(entry.end(), size.begin(), size.end());
        // Zeros up to 0x18 put the stamp at 0x18 and the first cluster at 0x1E, which makes the
        // entry exactly 32 bytes.
        entry.resize(0x18, 0x00);
        Bytes date = file.date;
        date.resize(6, 0x00);
        entry.insert(entry.end(), date.begin(), date.end());
        const Bytes first =
            Le16(file.clusters.empty() ? 0 : static_cast<std::uint32_t>(file.clusters[0]));
        entry.insert(entry.end(), first.begin(), first.end());
        disk.Put(16, 32 * slot++, entry);
    }
    return disk;
}

// Media types other than 0x10 and 0x20 get the 2D layout. There a cluster is half a track (8 of 16
// sectors); in the other two it is a whole track.
N88Layout N88LayoutOf(std::uint8_t mediaType) {
    if (mediaType == 0x10) {
        return N88Layout{160, 16, 80, 12, 16};
    }
    if (mediaType == 0x20) {
        return N88Layout{154, 26, 70, 22, 26};
    }
    return N88Layout{80, 16, 37, 12, 8};
}

// The copies take the last three sectors of the directory track: on 2D, 37 * 16 + 16 - 3 = 605,
// then 606 and 607.
int N88FatSector(std::uint8_t mediaType, int copy) {
    const N88Layout l = N88LayoutOf(mediaType);
    return l.directoryTrack * l.sectorsPerTrack + l.sectorsPerTrack - 3 + copy;
}

LogicalDisk N88BasicDisk(std::uint8_t mediaType, const std::vector<FileSpec>& files) {
    const N88Layout l = N88LayoutOf(mediaType);
    LogicalDisk disk = BlankLogicalDisk(l.tracks, l.sectorsPerTrack, 1, mediaType, 0xFF);
    const int directory = l.directoryTrack * l.sectorsPerTrack;
    // The clusters of the directory track are reserved with 0xFE in all three copies, so that no
    // free-space count includes them. On 2D the track starts at sector 592, which makes them
    // clusters 74 and 75; the other layouts have one. The 0xFF fill already leaves the remaining
    // entries free.
    for (int c = directory / l.sectorsPerCluster;
         c < (directory + l.sectorsPerTrack) / l.sectorsPerCluster; ++c) {
        for (int copy = 0; copy < 3; ++copy) {
            disk.PutByte(N88FatSector(mediaType, copy), c, 0xFE);
        }
    }
    int slot = 0;
    for (const FileSpec& file : files) {
        const int sectors = WriteData(disk, file, 0, l.sectorsPerCluster);
        for (int copy = 0; copy < 3; ++copy) {
            // The end code is 0xC0 plus the sector count itself, without the minus one of Hu-BASIC
            // and F-BASIC: 2 sectors give 0xC2.
            WriteByteChain(disk, N88FatSector(mediaType, copy), 0, file,
                           file.lastCode.value_or(0xC0 + sectors));
        }
        Bytes entry = Padded(file.name, 6);
        const Bytes ext = Padded(file.ext, 3);
        entry.insert(entry.end(), ext.begin(), ext.end());
        if (file.deleted) {
            entry[0] = 0x00;
        }
        entry.push_back(file.attribute);
        entry.push_back(static_cast<std::uint8_t>(file.clusters.empty() ? 0 : file.clusters[0]));
        entry.resize(16, 0xFF);
        disk.Put(directory, 16 * slot++, entry);
    }
    return disk;
}

LogicalDisk FBasicDisk(const std::vector<FileSpec>& files) {
    LogicalDisk disk = BlankLogicalDisk(80, 16, 1, 0x00, 0xFF);
    // The five bytes before cluster 0's entry are zeroed; the entries after them stay 0xFF, free,
    // from the blank disk.
    disk.Put(kFBasicFatSector, 0, Bytes(5, 0x00));
    int slot = 0;
    for (const FileSpec& file : files) {
        const int sectors = WriteData(disk, file, 64, 8);
        WriteByteChain(disk, kFBasicFatSector, 5, file, file.lastCode.value_or(0xC0 + sectors - 1));
        Bytes entry = Padded(file.name, 8);
        if (file.deleted) {
            entry[0] = 0x00;
        }
        entry.resize(0x0B, 0x00);
        entry.push_back(file.attribute);
        // `ext` is no name extension here: only its first byte is used, as the ASCII flag at 0x0C.
        // The first cluster follows at 0x0E.
        entry.push_back(file.ext.empty() ? 0x00 : file.ext[0]);
        entry.push_back(0x00);
        entry.push_back(static_cast<std::uint8_t>(file.clusters.empty() ? 0 : file.clusters[0]));
        entry.resize(32, 0x00);
        disk.Put(35, 32 * slot++, entry);
    }
    return disk;
}

// Two 12-bit entries share three bytes, so the neighbour's half of the shared byte is read and
// kept. Value 0x123 for cluster 4 puts 0x23 in byte 6 and 1 in the low half of byte 7; for cluster
// 5 it puts 3 in the high half of byte 7 and 0x12 in byte 8.
void SetFat12Entry(LogicalDisk& disk, const FatParameters& p, int copy, int cluster, int value) {
    const int base = p.reserved + copy * p.sectorsPerFat;
    const int at = cluster * 3 / 2;
    std::uint8_t lo = disk.Get(base + at / p.bytesPerSector, at % p.bytesPerSector);
    // An entry can straddle two sectors, and Get does not carry: with 512-byte sectors cluster 341
    // has its bytes at 511 and 512, the second in the next sector. Put carries by itself, so the
    // writes below need no split.
    std::uint8_t hi = disk.Get(base + (at + 1) / p.bytesPerSector, (at + 1) % p.bytesPerSector);
    if (cluster % 2 == 0) {
        lo = static_cast<std::uint8_t>(value);
        hi = static_cast<std::uint8_t>((hi & 0xF0) | ((value >> 8) & 0x0F));
    } else {
        lo = static_cast<std::uint8_t>((lo & 0x0F) | ((value << 4) & 0xF0));
        hi = static_cast<std::uint8_t>(value >> 4);
    }
    disk.PutByte(base, at, lo);
    disk.PutByte(base, at + 1, hi);
}

namespace {

// The zeros up to 0x16 place time and date at 0x16, the first cluster at 0x1A and the size at
// 0x1C, 32 bytes in all. A folder records size 0, as FAT requires.
Bytes FatEntry(const FileSpec& file, bool folder) {
    Bytes entry = Padded(file.name, 8);
    const Bytes ext = Padded(file.ext, 3);
    entry.insert(entry.end(), ext.begin(), ext.end());
    if (file.deleted) {
        entry[0] = 0xE5;
    }
    entry.push_back(file.attribute);
    entry.resize(0x16, 0x00);
    Bytes date = file.date; // time, then date, little-endian
    date.resize(4, 0x00);
    entry.insert(entry.end(), date.begin(), date.end());
    const Bytes first =
        Le16(file.clusters.empty() ? 0 : static_cast<std::uint32_t>(file.clusters[0]));
    entry.insert(entry.end(), first.begin(), first.end());
    const Bytes size =
        Le32(folder ? 0 : file.size.value_or(static_cast<std::uint32_t>(file.data.size())));
    entry.insert(entry.end(), size.begin(), size.end());
    return entry;
}

// Writes one directory and calls itself for each folder in it; a `selfCluster` of -1 means the
// root, which has no "." and ".." entries. Entries run on linearly from `directorySector`, not
// along the folder's chain, so a folder that outgrows its first cluster needs consecutive
// clusters.
void WriteFatFiles(LogicalDisk& disk, const FatParameters& p, int dataStart,
                   const std::vector<FileSpec>& files, int directorySector, int parentCluster,
                   int selfCluster) {
    int at = 0;
    const auto put = [&](const Bytes& entry) {
        disk.Put(directorySector, at, entry);
        at += 32;
    };
    if (selfCluster >= 0) {
        FileSpec dot{Bytes{'.'}, {}, 0x10, {selfCluster}, {}, {}, {}, {}, false, {}, 0};
        FileSpec dotdot{Bytes{'.', '.'}, {}, 0x10, {parentCluster}, {}, {}, {}, {}, false, {}, 0};
        if (parentCluster == 0) {
            dotdot.clusters.clear();
        }
        put(FatEntry(dot, true));
        put(FatEntry(dotdot, true));
    }
    // FAT numbers its data clusters from 2, while WriteData wants the sector of cluster 0. On
    // k2ddFat the data starts at sector 14, so `first` is 10 and cluster 2 lands on 10 + 2 * 2 =
    // 14.
    const int first = dataStart - 2 * p.sectorsPerCluster;
    for (const FileSpec& file : files) {
        const bool folder = (file.attribute & 0x10) != 0;
        WriteData(disk, file, first, p.sectorsPerCluster);
        for (std::size_t i = 0; i < file.clusters.size(); ++i) {
            const int value = i + 1 < file.clusters.size() ? file.clusters[i + 1] : 0xFFF;
            for (int copy = 0; copy < p.fats; ++copy) {
                // Entries 0 and 1 hold the media byte and its filler, which a chain must not
                // overwrite.
                if (file.clusters[i] >= 2) {
                    SetFat12Entry(disk, p, copy, file.clusters[i], value);
                }
            }
        }
        put(FatEntry(file, folder));
        if (folder && !file.clusters.empty()) {
            // The parent passed down is 0 for folders in the root, as ".." records the root as
            // cluster 0.
            WriteFatFiles(disk, p, dataStart, file.children,
                          first + file.clusters[0] * p.sectorsPerCluster,
                          selfCluster < 0 ? 0 : selfCluster, file.clusters[0]);
        }
    }
}

} // namespace

LogicalDisk Fat12Disk(const FatParameters& p, const std::vector<FileSpec>& files, bool boot) {
    // Only sector sizes of 1024 and 512 bytes have a size code here.
    const int n = p.bytesPerSector == 1024 ? 3 : 2;
    LogicalDisk disk =
        BlankLogicalDisk(p.sectors / p.sectorsPerTrack, p.sectorsPerTrack, n,
                         p.bytesPerSector == 1024 || p.sectors >= 2880 ? 0x20 : 0x10, 0xF6);
    Bytes bootSector(static_cast<std::size_t>(p.bytesPerSector), 0x00);
    bootSector[0] = 0xEB;
    bootSector[1] = 0x3C;
    bootSector[2] = 0x90;
    if (boot) {
        const Bytes fields[] = {Le16(static_cast<std::uint32_t>(p.bytesPerSector)),
                                Bytes{static_cast<std::uint8_t>(p.sectorsPerCluster)},
                                Le16(static_cast<std::uint32_t>(p.reserved)),
                                Bytes{static_cast<std::uint8_t>(p.fats)},
                                Le16(static_cast<std::uint32_t>(p.rootEntries)),
                                Le16(static_cast<std::uint32_t>(p.sectors)),
                                Bytes{static_cast<std::uint8_t>(p.media)},
                                Le16(static_cast<std::uint32_t>(p.sectorsPerFat)),
                                Le16(static_cast<std::uint32_t>(p.sectorsPerTrack)),
                                Le16(2)};
        // The fields are packed from 0x0B without gaps, so their order and widths alone fix their
        // offsets; the last, 2 heads, lands at 0x1A.
        std::size_t at = 0x0B;
        for (const Bytes& field : fields) {
            std::copy(field.begin(), field.end(),
                      bootSector.begin() + static_cast<std::ptrdiff_t>(at));
            at += field.size();
        }
    }
    disk.Put(0, 0, bootSector);
    for (int copy = 0; copy < p.fats; ++copy) {
        const int base = p.reserved + copy * p.sectorsPerFat;
        // The 0xF6 fill would read as clusters in use, so each copy is zeroed to free them. The
        // three bytes after that form entries 0 and 1: F9 FF FF gives 0xFF9 and 0xFFF.
        disk.Put(base, 0,
                 Bytes(static_cast<std::size_t>(p.sectorsPerFat * p.bytesPerSector), 0x00));
        disk.Put(base, 0, Bytes{static_cast<std::uint8_t>(p.media), 0xFF, 0xFF});
    }
    const int root = p.reserved + p.fats * p.sectorsPerFat;
    // The root directory has a fixed size in front of the data: for kPc98Fat it starts at 1 + 2 *
    // 2 = 5 and takes 192 * 32 / 1024 = 6 sectors, so the data starts at 11.
    const int dataStart = root + p.rootEntries * 32 / p.bytesPerSector;
    disk.Put(root, 0, Bytes(static_cast<std::size_t>(p.rootEntries * 32), 0x00));
    // Every folder's clusters zeroed before its entries are written.
    std::vector<const FileSpec*> pending;
    for (const FileSpec& file : files) {
        pending.push_back(&file);
    }
    // A zero first byte ends a FAT directory; left at 0xF6, the unused slots would read as
    // entries. This is a pass of its own before any file is written, so that a file whose chain
    // crosses a folder's cluster does not have its bytes wiped afterwards.
    while (!pending.empty()) {
        const FileSpec* file = pending.back();
        pending.pop_back();
        if ((file->attribute & 0x10) != 0) {
            for (const int cluster : file->clusters) {
                disk.Put(
                    dataStart + (cluster - 2) * p.sectorsPerCluster, 0,
                    Bytes(static_cast<std::size_t>(p.sectorsPerCluster * p.bytesPerSector), 0x00));
            }
            for (const FileSpec& child : file->children) {
                pending.push_back(&child);
            }
        }
    }
    WriteFatFiles(disk, p, dataStart, files, root, 0, -1);
    return disk;
}

LogicalDisk CpmDisk(const std::vector<FileSpec>& files) {
    // The 0xE5 fill also marks every unused directory entry as empty.
    LogicalDisk disk = BlankLogicalDisk(80, 16, 1, 0x00, 0xE5);
    int slot = 0;
    for (const FileSpec& file : files) {
        WriteData(disk, file, 64, 8);
        const std::size_t records = (file.data.size() + 127) / 128;
        // One entry lists 16 blocks of 2048 bytes, 32 KiB or 256 records. The number of entries
        // follows the blocks given, not the data, and an empty file still gets one.
        const std::size_t entries = std::max<std::size_t>(1, (file.clusters.size() + 15) / 16);
        for (std::size_t e = 0; e < entries; ++e) {
            Bytes entry;
            entry.push_back(file.deleted ? 0xE5 : static_cast<std::uint8_t>(file.user));
            const Bytes name = Padded(file.name, 8), ext = Padded(file.ext, 3);
            entry.insert(entry.end(), name.begin(), name.end());
            entry.insert(entry.end(), ext.begin(), ext.end());
            // Each entry holds two logical extents of 128 records; its EX names the last.
            const std::size_t held =
                std::min<std::size_t>(records - std::min(records, e * 256), 256);
            // A file of 20000 bytes has 157 records: more than 128, so its entry names extent 1
            // and counts the 29 records in it. A full entry of 256 gives extent 1 with a count of
            // 128.
            const std::size_t extent = e * 2 + (held > 128 ? 1 : 0);
            const std::size_t rc = held == 0 ? 0 : held - (held > 128 ? 128 : 0);
            // The extent number is split over two bytes, the low five bits here and the rest two
            // bytes on: extent 33 is stored as 1 and 1.
            entry.push_back(static_cast<std::uint8_t>(extent % 32));
            entry.push_back(0x00);
            entry.push_back(static_cast<std::uint8_t>(extent / 32));
            entry.push_back(static_cast<std::uint8_t>(rc));
            for (std::size_t b = 0; b < 16; ++b) {
                const std::size_t i = e * 16 + b;
                entry.push_back(
                    i < file.clusters.size() ? static_cast<std::uint8_t>(file.clusters[i]) : 0);
            }
            disk.Put(64, 32 * slot++, entry);
        }
    }
    return disk;
}

} // namespace d88w
