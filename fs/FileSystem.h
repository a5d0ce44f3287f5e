// The files a disk's own file system holds: which system a disk carries (N88-BASIC, Hu-BASIC,
// F-BASIC, MS-DOS FAT12, CP/M), recognised from its structures alone, never from a file name,
// and each file's name, size, type, date and the sectors that hold its bytes. One reader a
// system, each in its own file with the layout it reads (N88Basic.cpp, HuBasic.cpp,
// FBasic.cpp, Fat12.cpp, Cpm.cpp); what they share is here: the logical sectors of a disk read
// through the image by their IDs, and the one walk of an allocation chain.
//
// Bounded whatever the disk holds: a chain is followed at most as many clusters as the disk
// has, and every cluster belongs to one file at most; a loop, a cross-link, a free or reserved
// cluster, or a cluster past the disk ends that file with a finding, so no file delivers another
// file's bytes. Nothing here prints.
#pragma once

#include "D88Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dfs {

enum class Kind { N88Basic, HuBasic, FBasic, Fat12, Cpm };

// "n88-basic", "hu-basic", "f-basic", "fat12", "cpm": the JSON's names.
const char* KindName(Kind kind);
// "N88-BASIC", "Hu-BASIC", ...: the text report's.
const char* KindTitle(Kind kind);

// Where a disk's logical sectors lie: logical sector L is R = firstR + L % sectorsPerTrack of
// track index L / sectorsPerTrack, whose cylinder is track / 2 and head track % 2 (every format
// here is double-sided), size code n.
struct Geometry {
    std::int32_t sectorsPerTrack = 16;
    std::int32_t n = 1;
    std::int32_t firstR = 1;
    std::int32_t tracks = 80; // the disk's tracks, both heads: no logical sector lies past them

    std::int32_t SectorSize() const { return std::int32_t{128} << n; }
    std::int32_t SectorCount() const { return tracks * sectorsPerTrack; }
};

// A date as the system stores it; `present` false where it stores none (or an empty one).
struct Date {
    bool present = false;
    std::int32_t year = 0; // full year, such as 1987
    std::int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// What a file is, as its directory entry says.
enum class Type { Basic, Ascii, Binary, Data, Folder };

struct File {
    std::vector<std::uint8_t> rawName; // the entry's name bytes, padding and all
    std::string name;                  // decoded, as UTF-8, trailing padding trimmed
    std::int32_t parent = -1;          // the folder (an index into the files) it is in, or -1
    Type type = Type::Data;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool addresses = false; // load and start below are stored
    std::uint32_t load = 0;
    std::uint32_t start = 0;
    Date date;
    // The size an extraction writes: the recorded byte length where the system records one, else
    // the whole sectors the chain holds. No more than `sectors` hold.
    std::int64_t size = 0;
    std::vector<std::int32_t> sectors; // logical sectors, in order, that hold the bytes
    bool damaged = false;              // its chain or its size is not sound: see the findings
};

struct Finding {
    std::string kind; // a stable identifier, such as "chain-loop"
    std::string text; // in words, naming the file where there is one
};

struct FileSystem {
    Kind kind = Kind::N88Basic;
    Geometry geometry;
    // False when the system's own structures disagree (FAT copies that differ, a boot sector
    // whose parameters do not fit the disk): the findings say why and no file is listed.
    bool sound = true;
    // False when entries of a directory could not be listed (a sector of it unread, the bound on
    // the directories' sectors reached); a folder whose entries are not all listed is damaged.
    bool complete = true;
    std::vector<File> files; // in directory order, a folder's entries after the folder
    std::int64_t freeBytes = 0;
    std::vector<Finding> findings;
};

// Reads logical sector `sector` of the selected disk into `buffer` (room for
// geometry.SectorSize()); false when it cannot be read in full.
bool ReadLogical(D88Image& image, const Geometry& geometry, std::int32_t sector,
                 std::uint8_t* buffer);

// Recognises the selected disk's file system; false when it holds none of them. Each reader
// tries its layout's structures in turn, the strictest first.
bool DetectFileSystem(D88Image& image, FileSystem& fs);

// A file's bytes as the chain holds them, `file.size` of them; false (with what could be read)
// when a sector of it cannot be read.
bool ReadFileBytes(D88Image& image, const FileSystem& fs, const File& file,
                   std::vector<std::uint8_t>& bytes);

// The path of a file from the top of its file system, its folders' names and its own joined by
// '/', decoded.
std::string FilePath(const FileSystem& fs, std::size_t index);

// --- for the readers ---

// What a cluster's allocation entry says.
struct Link {
    enum What { Next, Last, Free, Reserved } what;
    std::int32_t value; // Next: the next cluster; Last: the sectors of this cluster in use
};

// The clusters of one file system, for the walk of its chains.
class Chains {
public:
    // `clusters` clusters of `sectorsPerCluster` sectors each, the first at logical sector
    // `firstSector`, cluster k at firstSector + k * sectorsPerCluster; `firstCluster` is the
    // lowest that data may use (FAT12's 2).
    Chains(std::int32_t clusters, std::int32_t sectorsPerCluster, std::int32_t firstSector,
           std::int32_t firstCluster);

    // Follows `file`'s chain from `start`, `link(cluster)` giving each entry, at most as many
    // clusters as there are; appends its sectors to file.sectors. Each cluster taken belongs to
    // `owner` from then on. A loop, a cross-link, a free or reserved cluster or one past the disk
    // ends the chain with a finding that names the file, and marks the file damaged; a free or
    // reserved cluster's sectors are not the file's.
    template <typename LinkOf>
    void Follow(std::int32_t start, LinkOf link, File& file, std::int32_t owner, FileSystem& fs) {
        std::int32_t cluster = start;
        for (std::int32_t steps = 0; steps <= m_clusters; ++steps) {
            if (!Take(cluster, file, owner, fs)) {
                return;
            }
            const Link entry = link(cluster);
            if (entry.what == Link::Last) {
                AddSectors(cluster, entry.value, file, fs);
                return;
            }
            if (entry.what != Link::Next) {
                // A free or reserved cluster is no file's: its bytes are not this one's.
                Broken(file, fs, "chain-free-cluster",
                       "its chain runs into a free or reserved cluster (" +
                           std::to_string(cluster) + ")");
                return;
            }
            AddSectors(cluster, m_sectorsPerCluster, file, fs);
            cluster = entry.value;
        }
    }

    std::int32_t Clusters() const { return m_clusters; }
    std::int32_t FirstSector(std::int32_t cluster) const {
        return m_firstSector + cluster * m_sectorsPerCluster;
    }

    // Records a finding about `file` and marks it damaged.
    static void Broken(File& file, FileSystem& fs, const char* kind, const std::string& words);

private:
    bool Take(std::int32_t cluster, File& file, std::int32_t owner, FileSystem& fs);
    void AddSectors(std::int32_t cluster, std::int32_t count, File& file, FileSystem& fs);

    std::int32_t m_clusters;
    std::int32_t m_sectorsPerCluster;
    std::int32_t m_firstSector;
    std::int32_t m_firstCluster;
    std::vector<std::int32_t> m_owner; // -1 free of any walk
};

// Gives a file its size: `recorded` bytes where the system records a length (when the chain
// holds that many; else the chain's bytes, with a finding), the chain's whole sectors otherwise
// (recorded < 0).
void SetSize(File& file, std::int64_t recorded, FileSystem& fs);

// JIS X 0201 (ASCII with the yen sign and overline, half-width katakana), as the 8-bit machines'
// names use it, as UTF-8; a control byte as U+FFFD.
std::string JisX0201ToUtf8(const std::uint8_t* bytes, std::size_t size);
// The bytes without the trailing `pad` bytes (spaces, NULs).
std::size_t TrimmedLength(const std::uint8_t* bytes, std::size_t size, std::uint8_t pad);

// The readers, each in its own file: true when the disk holds its layout.
bool DetectN88Basic(D88Image& image, FileSystem& fs);
bool DetectHuBasic(D88Image& image, FileSystem& fs);
bool DetectFBasic(D88Image& image, FileSystem& fs);
bool DetectFat12(D88Image& image, FileSystem& fs);
bool DetectCpm(D88Image& image, FileSystem& fs);

} // namespace dfs
