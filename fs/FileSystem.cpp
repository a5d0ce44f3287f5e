/*
 * Turns logical sector numbers into reads of the disk image, tries the format readers in turn, and
 * holds the chain, size and name helpers they share. A reader fills a FileSystem: it sets the
 * geometry first, since every logical read and size depends on it, then lets Chains gather each
 * file's sectors and SetSize settle how many bytes of them count. Extraction later replays that
 * sector list through ReadFileBytes. Damage found on the way becomes a finding and a flag on the
 * file, so the listing can go on.
 */
#include "FileSystem.h"

#include "Utf8.h"

#include <algorithm>

namespace dfs {

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::N88Basic:
        return "n88-basic";
    case Kind::HuBasic:
        return "hu-basic";
    case Kind::FBasic:
        return "f-basic";
    case Kind::Fat12:
        return "fat12";
    case Kind::Cpm:
        return "cpm";
    }
    return "";
}

const char* KindTitle(Kind kind) {
    switch (kind) {
    case Kind::N88Basic:
        return "N88-BASIC";
    case Kind::HuBasic:
        return "Hu-BASIC";
    case Kind::FBasic:
        return "F-BASIC";
    case Kind::Fat12:
        return "FAT12";
    case Kind::Cpm:
        return "CP/M";
    }
    return "";
}

// With 8 sectors a track and firstR 1, sector 21 lies on track 2, which is cylinder 1, head 0, at
// R 1 + 5 = 6.
bool ReadLogical(D88Image& image, const Geometry& geometry, std::int32_t sector,
                 std::uint8_t* buffer) {
    if (sector < 0 || sector >= geometry.SectorCount()) {
        return false;
    }
    const std::int32_t track = sector / geometry.sectorsPerTrack;
    const std::int32_t r = geometry.firstR + sector % geometry.sectorsPerTrack;
    const std::int32_t size = geometry.SectorSize();
    return image.ReadSector(track, track / 2, track % 2, r, geometry.n, buffer, size) == size;
}

bool DetectFileSystem(D88Image& image, FileSystem& fs) {
    // The layouts with a signature or a table that must add up come first; CP/M, recognised
    // from its directory alone, last.
    using Detector = bool (*)(D88Image&, FileSystem&);
    for (const Detector detect :
         {DetectFat12, DetectHuBasic, DetectN88Basic, DetectFBasic, DetectCpm}) {
        // A detector may set the kind, geometry or findings before it refuses the disk, so each
        // one starts from a fresh FileSystem.
        fs = FileSystem{};
        if (detect(image, fs)) {
            return true;
        }
    }
    fs = FileSystem{};
    return false;
}

bool ReadFileBytes(D88Image& image, const FileSystem& fs, const File& file,
                   std::vector<std::uint8_t>& bytes) {
    const std::int32_t size = fs.geometry.SectorSize();
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(file.size));
    std::vector<std::uint8_t> sector(static_cast<std::size_t>(size));
    for (const std::int32_t logical : file.sectors) {
        const std::int64_t left = file.size - static_cast<std::int64_t>(bytes.size());
        if (left <= 0) {
            break;
        }
        if (!ReadLogical(image, fs.geometry, logical, sector.data())) {
            return false;
        }
        // The last sector is cut to what is left: 1500 bytes over 1024-byte sectors take 1024,
        // then 476.
        bytes.insert(bytes.end(), sector.begin(),
                     sector.begin() +
                         static_cast<std::ptrdiff_t>(std::min<std::int64_t>(left, size)));
    }
    // Fails too when the sector list runs out before file.size is reached.
    return static_cast<std::int64_t>(bytes.size()) == file.size;
}

std::string FilePath(const FileSystem& fs, std::size_t index) {
    // Each step must go to a lower index than the one before, so even a wrong parent number cannot
    // make the walk loop.
    std::string path = fs.files[index].name;
    // A folder's parent comes before it in the list, so the walk up always ends.
    for (std::int32_t up = fs.files[index].parent; up >= 0 && static_cast<std::size_t>(up) < index;
         up = fs.files[static_cast<std::size_t>(up)].parent) {
        path = fs.files[static_cast<std::size_t>(up)].name + "/" + path;
        index = static_cast<std::size_t>(up);
    }
    return path;
}

// m_owner is indexed by cluster number, so `clusters` counts the unused low numbers too: FAT12
// passes its data clusters plus 2.
Chains::Chains(std::int32_t clusters, std::int32_t sectorsPerCluster, std::int32_t firstSector,
               std::int32_t firstCluster)
    : m_clusters(std::max(clusters, 0)), m_sectorsPerCluster(sectorsPerCluster),
      m_firstSector(firstSector), m_firstCluster(firstCluster),
      m_owner(static_cast<std::size_t>(m_clusters), -1) {}

// The finding copies file.name at once, so the name must be decoded before the chain is followed.
void Chains::Broken(File& file, FileSystem& fs, const char* kind, const std::string& words) {
    file.damaged = true;
    fs.findings.push_back(Finding{kind, "file " + file.name + ": " + words});
}

// The range check guards the index into m_owner. The owner must be 0 or more, because -1 marks an
// untaken cluster and would read as a loop. Clusters taken before a chain breaks stay claimed.
bool Chains::Take(std::int32_t cluster, File& file, std::int32_t owner, FileSystem& fs) {
    if (cluster < m_firstCluster || cluster >= m_clusters) {
        Broken(file, fs, "chain-past-disk",
               "its chain names cluster " + std::to_string(cluster) +
                   ", not a data cluster of "
                   "the disk (" +
                   std::to_string(m_firstCluster) + " to " + std::to_string(m_clusters - 1) + ")");
        return false;
    }
    std::int32_t& taken = m_owner[static_cast<std::size_t>(cluster)];
    if (taken == owner) {
        Broken(file, fs, "chain-loop",
               "its chain loops back to cluster " + std::to_string(cluster));
        return false;
    }
    if (taken >= 0) {
        Broken(file, fs, "cross-link",
               "its chain runs into cluster " + std::to_string(cluster) +
                   ", which another file holds");
        return false;
    }
    taken = owner;
    return true;
}

void Chains::AddSectors(std::int32_t cluster, std::int32_t count, File& file, FileSystem& fs) {
    if (count < 1 || count > m_sectorsPerCluster) {
        Broken(file, fs, "last-cluster-code",
               "its last cluster (" + std::to_string(cluster) + ") says " + std::to_string(count) +
                   " sectors in use, of " + std::to_string(m_sectorsPerCluster));
        // Clamped after the finding is worded, so the text keeps the count as stored: 9 of 8 adds
        // 8 sectors, 0 adds none.
        count = std::min(std::max(count, 0), m_sectorsPerCluster);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        file.sectors.push_back(FirstSector(cluster) + i);
    }
}

// Needs file.sectors already filled. Three 512-byte sectors hold 1536 bytes: a recorded 1000 stays
// 1000, while 2000 becomes 1536 and marks the file damaged.
void SetSize(File& file, std::int64_t recorded, FileSystem& fs) {
    const std::int64_t held =
        static_cast<std::int64_t>(file.sectors.size()) * fs.geometry.SectorSize();
    if (recorded < 0) {
        file.size = held;
        return;
    }
    file.size = std::min(recorded, held);
    if (recorded > held) {
        Chains::Broken(file, fs, "size-past-chain",
                       "its size " + std::to_string(recorded) + " is more than its chain holds (" +
                           std::to_string(held) + " bytes)");
    }
}

std::string JisX0201ToUtf8(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = bytes[i];
        std::int32_t code = 0xFFFD;
        // 0x5C and 0x7E fall inside the ASCII range below, so they must be tested before it.
        if (byte == 0x5C) {
            code = 0x00A5; // yen sign
        } else if (byte == 0x7E) {
            code = 0x203E; // overline
        } else if (byte >= 0x20 && byte < 0x7F) {
            code = byte;
        } else if (byte >= 0xA1 && byte <= 0xDF) {
            // 0xB1 gives 0xFF61 + 0x10 = 0xFF71.
            code = 0xFF61 + (byte - 0xA1); // half-width katakana
        }
        AppendUtf8(code, text);
    }
    return text;
}

// NULs are trimmed whatever `pad` is, and a field of nothing but padding gives 0. Padding inside
// the name stays.
std::size_t TrimmedLength(const std::uint8_t* bytes, std::size_t size, std::uint8_t pad) {
    while (size > 0 && (bytes[size - 1] == pad || bytes[size - 1] == 0x00)) {
        --size;
    }
    return size;
}

} // namespace dfs
