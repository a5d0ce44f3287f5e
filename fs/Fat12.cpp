// MS-DOS's FAT12, as PC-98 2HD disks (77 cylinders, 2 heads, 8 sectors of 1024 bytes), 2DD
// disks (80 x 2 x 8 or 9 sectors of 512 bytes) and 1.44 MB 2HD disks (80 x 2 x 18 of 512)
// hold it: read from the boot sector's parameters, never assumed from the media.
//
//   boot sector   logical sector 0 (C 0 H 0 R 1; its size code from the disk's own header)
//     0x0B 2  bytes a sector (128 << N)    0x0D    sectors a cluster (1, 2, 4, ... 64)
//     0x0E 2  reserved sectors (>= 1)      0x10    FAT copies (1 or 2)
//     0x11 2  root directory entries       0x13 2  sectors on the disk
//     0x15    media byte (0xF0 to 0xFF)    0x16 2  sectors a FAT
//     0x18 2  sectors a track              0x1A 2  heads (2)
//   A PC-98 2HD boot sector of DOS before 3.3 may hold no such parameters: when its first FAT
//   then begins with the media byte 0xFE, 0xFF, 0xFF, the 1.25 MB disk's are taken (1024-byte
//   sectors, 1 a cluster, 1 reserved, 2 FATs of 2 sectors, 192 root entries, 1232 sectors).
//   logical sector L: R L % spt + 1 of track L / spt (cylinder track / 2, head track % 2)
//   FATs          after the reserved sectors; 12 bits a cluster, packed little-endian two to
//                 three bytes; entries 0 and 1 hold the media byte and 0xFFF. Entry values:
//                 0x000 free, 0x002 to 0xFEF the next cluster, 0xFF7 bad, 0xFF8 to 0xFFF the
//                 last cluster. All copies must agree.
//   root          after the FATs, 32-byte entries:
//                   0x00 8  name (0x00: the directory ends; 0xE5: deleted; 0x05: a name that
//                           begins with 0xE5)          0x08 3  extension
//                   0x0B    attributes: 0x01 read-only, 0x02 hidden, 0x04 system, 0x08 volume
//                           label, 0x10 folder; 0x0F a long name's part (passed over)
//                   0x16 2  time: hour << 11 | minute << 5 | second / 2
//                   0x18 2  date: (year - 1980) << 9 | month << 5 | day
//                   0x1A 2  the first cluster       0x1C 4  size in bytes
//   clusters      cluster 2 first, after the root directory
//   folders       a chain of entries as the root's, "." and ".." first (passed over)
// Names are Shift_JIS (code page 932): the 8.3 name, space-padded.
//
// Sources: Microsoft's "FAT: General Overview of On-Disk Format" (its FAT12 parts, published with
// the FAT32 file system's description) and the PC-98 MS-DOS 1.25 MB format's published
// parameters.
#include "FileSystem.h"

#include "ByteOrder.h"
#include "ShiftJis.h"

#include <algorithm>

namespace dfs {

namespace {

constexpr std::int32_t kEntrySize = 32;
// A folder nests in another at most this deep; a deeper one is said, not read.
constexpr std::int32_t kMaxDepth = 32;
// The directory sectors read on one disk, the root's included, at most: thousands of entries on
// any real floppy, and a bound on the lookups a crafted disk of folders can ask for.
constexpr std::int32_t kMaxDirectorySectors = 256;

struct Parameters {
    std::int32_t bytesPerSector, sectorsPerCluster, reserved, fats, rootEntries, sectors, media,
        sectorsPerFat, sectorsPerTrack, heads;
};

constexpr Parameters kPc98Default = {1024, 1, 1, 2, 192, 1232, 0xFE, 2, 8, 2};

bool Plausible(const Parameters& p, std::int32_t n) {
    const bool powerOfTwo = p.sectorsPerCluster > 0 && p.sectorsPerCluster <= 64 &&
                            (p.sectorsPerCluster & (p.sectorsPerCluster - 1)) == 0;
    return p.bytesPerSector == (128 << n) && powerOfTwo && p.reserved >= 1 && p.fats >= 1 &&
           p.fats <= 2 && p.rootEntries > 0 && p.rootEntries * kEntrySize % p.bytesPerSector == 0 &&
           p.media >= 0xF0 && p.sectorsPerFat >= 1 && p.sectorsPerFat <= 12 &&
           p.sectorsPerTrack >= 1 && p.sectorsPerTrack <= 36 && p.heads == 2 && p.sectors > 0 &&
           p.sectors % (p.sectorsPerTrack * p.heads) == 0 && p.sectors / p.sectorsPerTrack <= 164;
}

Parameters ParametersOf(const std::uint8_t* boot) {
    return Parameters{d88::ReadLE16(boot + 0x0B),
                      boot[0x0D],
                      d88::ReadLE16(boot + 0x0E),
                      boot[0x10],
                      d88::ReadLE16(boot + 0x11),
                      d88::ReadLE16(boot + 0x13),
                      boot[0x15],
                      d88::ReadLE16(boot + 0x16),
                      d88::ReadLE16(boot + 0x18),
                      d88::ReadLE16(boot + 0x1A)};
}

std::int32_t Entry(const std::vector<std::uint8_t>& fat, std::int32_t cluster) {
    const std::size_t at = static_cast<std::size_t>(cluster) * 3 / 2;
    const std::int32_t pair = fat[at] | fat[at + 1] << 8;
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

class Reader {
public:
    Reader(D88Image& image, FileSystem& fs, const Parameters& p, std::vector<std::uint8_t> fat,
           std::int32_t clusters)
        : m_image(image), m_fs(fs), m_p(p), m_fat(std::move(fat)), m_clusters(clusters),
          m_chains(clusters + 2, p.sectorsPerCluster, DataStart() - 2 * p.sectorsPerCluster, 2) {}

    std::int32_t DataStart() const {
        return m_p.reserved + m_p.fats * m_p.sectorsPerFat +
               m_p.rootEntries * kEntrySize / m_p.bytesPerSector;
    }

    Link LinkOf(std::int32_t cluster) const {
        const std::int32_t value = Entry(m_fat, cluster);
        if (value == 0) {
            return Link{Link::Free, 0};
        }
        if (value >= 0xFF8) {
            return Link{Link::Last, m_p.sectorsPerCluster};
        }
        if (value >= 2 && value < m_clusters + 2) {
            return Link{Link::Next, value};
        }
        return Link{Link::Reserved, 0};
    }

    // Lists the entries of the directory in `sectors` (their logical sectors), each folder's
    // own after it.
    void ReadDirectory(const std::vector<std::int32_t>& sectors, std::int32_t parent,
                       std::int32_t depth) {
        std::vector<std::uint8_t> sector(static_cast<std::size_t>(m_p.bytesPerSector));
        for (const std::int32_t logical : sectors) {
            if (++m_directorySectors > kMaxDirectorySectors) {
                m_fs.complete = false;
                if (m_directorySectors == kMaxDirectorySectors + 1) {
                    m_fs.findings.push_back(Finding{
                        "directory-limit", "the directories take more than " +
                                               std::to_string(kMaxDirectorySectors) +
                                               " sectors: the entries past them are not listed"});
                }
                return;
            }
            if (!ReadLogical(m_image, m_fs.geometry, logical, sector.data())) {
                m_fs.complete = false;
                m_fs.findings.push_back(
                    Finding{"directory-unreadable",
                            "a directory sector (logical " + std::to_string(logical) +
                                ") cannot be read: the entries in it are not listed"});
                continue;
            }
            for (std::int32_t at = 0; at < m_p.bytesPerSector; at += kEntrySize) {
                if (!ReadEntry(&sector[static_cast<std::size_t>(at)], parent, depth)) {
                    return;
                }
            }
        }
    }

private:
    // False at the directory's end.
    bool ReadEntry(const std::uint8_t* entry, std::int32_t parent, std::int32_t depth) {
        const std::uint8_t attribute = entry[0x0B];
        if (entry[0] == 0x00) {
            return false;
        }
        const bool dots = std::equal(entry, entry + 11, ".          ") ||
                          std::equal(entry, entry + 11, "..         ");
        if (entry[0] == 0xE5 || (attribute & 0x0F) == 0x0F || (attribute & 0x08) != 0 || dots) {
            return true; // deleted, a long name's part, the volume label, "." and ".."
        }
        File file;
        file.rawName.assign(entry, entry + 11);
        std::uint8_t base[8];
        std::copy(entry, entry + 8, base);
        if (base[0] == 0x05) {
            base[0] = 0xE5;
        }
        file.name = ShiftJisToUtf8(base, TrimmedLength(base, 8, 0x20));
        const std::size_t ext = TrimmedLength(entry + 8, 3, 0x20);
        if (ext > 0) {
            file.name += "." + ShiftJisToUtf8(entry + 8, ext);
        }
        file.parent = parent;
        file.readOnly = (attribute & 0x01) != 0;
        file.hidden = (attribute & 0x02) != 0;
        file.system = (attribute & 0x04) != 0;
        const bool folder = (attribute & 0x10) != 0;
        file.type = folder ? Type::Folder : Type::Data;
        const std::uint16_t time = d88::ReadLE16(entry + 0x16);
        const std::uint16_t date = d88::ReadLE16(entry + 0x18);
        file.date = MakeDate(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11,
                             (time >> 5) & 0x3F, (time & 0x1F) * 2);
        const std::int32_t owner = static_cast<std::int32_t>(m_fs.files.size());
        const std::uint16_t first = d88::ReadLE16(entry + 0x1A);
        const std::uint32_t size = d88::ReadLE32(entry + 0x1C);
        if (first != 0) {
            m_chains.Follow(
                first, [this](std::int32_t cluster) { return LinkOf(cluster); }, file, owner, m_fs);
        } else if (size != 0) {
            Chains::Broken(file, m_fs, "size-past-chain",
                           "its size is " + std::to_string(size) + " but it has no cluster");
        }
        if (folder) {
            file.size = 0;
        } else {
            SetSize(file, size, m_fs, m_p.sectorsPerCluster * m_p.bytesPerSector);
        }
        std::vector<std::int32_t> sectors;
        if (folder) {
            sectors.swap(file.sectors);
        }
        m_fs.files.push_back(std::move(file));
        if (folder && depth >= kMaxDepth) {
            Chains::Broken(m_fs.files.back(), m_fs, "folder-too-deep",
                           "folders nest deeper than " + std::to_string(kMaxDepth) +
                               ": its entries are not listed");
        } else if (folder) {
            ReadDirectory(sectors, owner, depth + 1);
        }
        return true;
    }

    D88Image& m_image;
    FileSystem& m_fs;
    Parameters m_p;
    std::vector<std::uint8_t> m_fat;
    std::int32_t m_clusters;
    Chains m_chains;
    std::int32_t m_directorySectors = 0;
};

} // namespace

bool DetectFat12(D88Image& image, FileSystem& fs) {
    fs.kind = Kind::Fat12;
    // The boot sector's size code, from its header in the first track (one walk of it): 1024-byte
    // sectors (PC-98) or 512.
    std::uint8_t ids[d88::kIdSize * 64];
    const std::int32_t listed = image.ReadTrackIds(0, ids, sizeof ids) / d88::kIdSize;
    std::int32_t n = -1;
    for (std::int32_t i = 0; i < listed && n < 0; ++i) {
        const std::uint8_t* id = ids + i * d88::kIdSize;
        if (id[0] == 0 && id[1] == 0 && id[2] == 1 && (id[3] == 2 || id[3] == 3)) {
            n = id[3];
        }
    }
    std::uint8_t boot[1024];
    if (n < 0 || image.ReadSector(0, 0, 0, 1, n, boot, 128 << n) != (128 << n)) {
        return false;
    }
    Parameters p = ParametersOf(boot);
    bool fromBoot = Plausible(p, n);
    if (!fromBoot) {
        if (n != 3) {
            return false;
        }
        p = kPc98Default;
    }
    fs.geometry = Geometry{p.sectorsPerTrack, n, 1, p.sectors / p.sectorsPerTrack};
    const std::int32_t fatBytes = p.sectorsPerFat * p.bytesPerSector;
    std::vector<std::vector<std::uint8_t>> fats(static_cast<std::size_t>(p.fats));
    for (std::int32_t copy = 0; copy < p.fats; ++copy) {
        std::vector<std::uint8_t>& fat = fats[static_cast<std::size_t>(copy)];
        fat.resize(static_cast<std::size_t>(fatBytes));
        for (std::int32_t i = 0; i < p.sectorsPerFat; ++i) {
            if (!ReadLogical(image, fs.geometry, p.reserved + copy * p.sectorsPerFat + i,
                             &fat[static_cast<std::size_t>(i * p.bytesPerSector)])) {
                return false;
            }
        }
    }
    const std::vector<std::uint8_t>& fat = fats[0];
    if (fat[0] != p.media || fat[1] != 0xFF || fat[2] != 0xFF) {
        return false;
    }
    const std::int32_t dataStart =
        p.reserved + p.fats * p.sectorsPerFat + p.rootEntries * kEntrySize / p.bytesPerSector;
    const std::int32_t clusters = (p.sectors - dataStart) / p.sectorsPerCluster;
    // FAT12 holds fewer than 4085 clusters, and its FAT must have room for them all.
    if (clusters < 1 || clusters >= 4085 || (clusters + 2) * 3 / 2 + 1 > fatBytes) {
        fs.sound = false;
        fs.findings.push_back(Finding{
            "boot-parameters", "the boot sector's parameters give " + std::to_string(clusters) +
                                   " clusters, which its FAT cannot map"});
        return true;
    }
    for (std::size_t copy = 1; copy < fats.size(); ++copy) {
        if (fats[copy] != fat) {
            fs.sound = false;
            fs.findings.push_back(Finding{"fat-copies-differ",
                                          "the FAT's copies differ: which one holds is not "
                                          "known, so no file is listed"});
            return true;
        }
    }
    Reader reader(image, fs, p, fat, clusters);
    std::vector<std::int32_t> root;
    for (std::int32_t s = p.reserved + p.fats * p.sectorsPerFat; s < dataStart; ++s) {
        root.push_back(s);
    }
    reader.ReadDirectory(root, -1, 0);
    std::int32_t free = 0;
    for (std::int32_t k = 2; k < clusters + 2; ++k) {
        free += Entry(fat, k) == 0 ? 1 : 0;
    }
    fs.freeBytes = std::int64_t{free} * p.sectorsPerCluster * p.bytesPerSector;
    return true;
}

} // namespace dfs
