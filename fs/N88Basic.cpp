// N88-BASIC's disk format (the PC-8801's disk BASIC, and N88-BASIC(86) on the PC-9801), read on
// 2D, 2DD and 2HD disks. Logical sector L is R L % spt + 1 of track L / spt, 256 bytes (N 1).
//
//   media   cylinders x heads x spt   directory track   cluster       clusters
//   2D      40 x 2 x 16               37 (C 18 H 1)     8 sectors     160 (half a track each)
//   2DD     80 x 2 x 16               80 (C 40 H 0)     16 sectors    160 (a track each)
//   2HD     77 x 2 x 26               70 (C 35 H 0)     26 sectors    154 (a track each)
//
//   directory   the directory track's sectors 1 to 12 (2HD: 1 to 22), 16-byte entries:
//                 0x00 6  name, space-padded; 0x00 in the first byte: deleted, 0xFF: unused
//                         (the directory ends)
//                 0x06 3  extension, space-padded
//                 0x09    attribute: 0x01 BASIC in its tokenised form, 0x10 write-protected,
//                         0x80 machine code; neither 0x01 nor 0x80: ASCII
//                 0x0A    the first cluster
//   FAT         the directory track's last three sectors (2D and 2DD: 14 to 16; 2HD: 24 to 26),
//               three copies that must agree; one byte a cluster, cluster k at byte k:
//                 0x00 to clusters - 1   the next cluster
//                 0xC1 to 0xC0 + spc     the file's last cluster, with (byte - 0xC0) sectors
//                 0xFE                   reserved (the directory track's own clusters)
//                 0xFF                   free
// No byte length is recorded: a file is the whole sectors its chain holds. No date either.
// Names are JIS X 0201: ASCII and half-width katakana.
//
// Sources: the N88-BASIC disk format as its users' public technical notes describe it (the
// directory entry, the attribute bits, the FAT codes and its three copies). No real N88-BASIC
// image is among the tests' samples: the 2DD and 2HD rows above are the layouts as described,
// held to the writer's disks built from the same description.
#include "FileSystem.h"

namespace dfs {

namespace {

struct Layout {
    std::int32_t mediaType;
    std::int32_t tracks;
    std::int32_t sectorsPerTrack;
    std::int32_t directoryTrack;
    std::int32_t directorySectors;
    std::int32_t sectorsPerCluster;
};

constexpr Layout kLayouts[] = {
    {0x00, 80, 16, 37, 12, 8},
    {0x10, 160, 16, 80, 12, 16},
    {0x20, 154, 26, 70, 22, 26},
};

constexpr std::int32_t kSectorSize = 256;
constexpr std::int32_t kEntrySize = 16;
constexpr std::int32_t kFatCopies = 3;
constexpr std::uint8_t kReserved = 0xFE, kFree = 0xFF;

Link LinkOf(const std::uint8_t* fat, std::int32_t cluster, const Layout& layout) {
    const std::uint8_t value = fat[cluster];
    if (value == kFree) {
        return Link{Link::Free, 0};
    }
    if (value > 0xC0 && value <= 0xC0 + layout.sectorsPerCluster) {
        return Link{Link::Last, value - 0xC0};
    }
    if (value < 0xC0) {
        return Link{Link::Next, value}; // past the disk's clusters too: the walk says so
    }
    return Link{Link::Reserved, 0};
}

} // namespace

bool DetectN88Basic(D88Image& image, FileSystem& fs) {
    const Layout* layout = nullptr;
    for (const Layout& candidate : kLayouts) {
        if (candidate.mediaType == image.GetMediaType()) {
            layout = &candidate;
        }
    }
    if (layout == nullptr) {
        return false;
    }
    fs.kind = Kind::N88Basic;
    fs.geometry = Geometry{layout->sectorsPerTrack, 1, 1, layout->tracks};
    const std::int32_t clusters =
        layout->tracks * layout->sectorsPerTrack / layout->sectorsPerCluster;
    const std::int32_t directoryStart = layout->directoryTrack * layout->sectorsPerTrack;
    // The first copy tells this layout from any other before the other two are read: the
    // directory track's clusters are reserved, and every cluster's entry is a code of the table.
    std::uint8_t fats[kFatCopies][kSectorSize];
    const std::int32_t firstFatSector = directoryStart + layout->sectorsPerTrack - kFatCopies;
    if (!ReadLogical(image, fs.geometry, firstFatSector, fats[0])) {
        return false;
    }
    const std::uint8_t* fat = fats[0];
    const std::int32_t firstDirectoryCluster = directoryStart / layout->sectorsPerCluster;
    const std::int32_t directoryClusters = layout->sectorsPerTrack / layout->sectorsPerCluster;
    for (std::int32_t k = 0; k < clusters; ++k) {
        const bool directory = k >= firstDirectoryCluster &&
                               k < firstDirectoryCluster + std::max(directoryClusters, 1);
        const Link link = LinkOf(fat, k, *layout);
        if (directory ? fat[k] != kReserved
                      : (link.what == Link::Reserved && fat[k] != kReserved)) {
            return false;
        }
    }
    for (std::int32_t copy = 1; copy < kFatCopies; ++copy) {
        if (!ReadLogical(image, fs.geometry, firstFatSector + copy, fats[copy])) {
            return false;
        }
    }
    for (std::int32_t copy = 1; copy < kFatCopies; ++copy) {
        if (!std::equal(fat, fat + clusters, fats[copy])) {
            fs.sound = false;
            fs.findings.push_back(Finding{"fat-copies-differ",
                                          "the FAT's three copies differ: which one holds is "
                                          "not known, so no file is listed"});
            return true;
        }
    }
    std::vector<std::uint8_t> directory(
        static_cast<std::size_t>(layout->directorySectors * kSectorSize));
    for (std::int32_t i = 0; i < layout->directorySectors; ++i) {
        if (!ReadLogical(image, fs.geometry, directoryStart + i, &directory[i * kSectorSize])) {
            return false;
        }
    }
    Chains chains(clusters, layout->sectorsPerCluster, 0, 0);
    for (std::size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const std::uint8_t* entry = &directory[at];
        if (entry[0] == 0xFF) {
            break;
        }
        if (entry[0] == 0x00) {
            continue; // deleted
        }
        File file;
        file.rawName.assign(entry, entry + 9);
        file.name = JisX0201ToUtf8(entry, TrimmedLength(entry, 6, 0x20));
        const std::size_t ext = TrimmedLength(entry + 6, 3, 0x20);
        if (ext > 0) {
            file.name += "." + JisX0201ToUtf8(entry + 6, ext);
        }
        const std::uint8_t attribute = entry[9];
        file.type = (attribute & 0x80) != 0   ? Type::Binary
                    : (attribute & 0x01) != 0 ? Type::Basic
                                              : Type::Ascii;
        file.readOnly = (attribute & 0x10) != 0;
        const std::int32_t owner = static_cast<std::int32_t>(fs.files.size());
        chains.Follow(
            entry[10], [&](std::int32_t cluster) { return LinkOf(fat, cluster, *layout); }, file,
            owner, fs);
        SetSize(file, -1, fs);
        fs.files.push_back(std::move(file));
    }
    std::int32_t free = 0;
    for (std::int32_t k = 0; k < clusters; ++k) {
        free += fat[k] == kFree ? 1 : 0;
    }
    fs.freeBytes = std::int64_t{free} * layout->sectorsPerCluster * kSectorSize;
    return true;
}

} // namespace dfs
