// Writes the fuzzer's seed corpus into a directory: a complete set and the damaged and odd
// images the tests use, all made with the project's own writer and kept small (the tracks the
// tool reads only), so that the fuzzer spends its time on mutations, not on megabytes.
//
// Usage: d88-fuzz-seeds DIR
#include "D88Writer.h"
#include "FsLayouts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using d88w::Bytes;
using d88w::Disk;
using d88w::WriteDisk;
using d88w::WriteImage;

namespace {

Disk A() {
    return d88w::CompactSetDisk('A');
}

// `index` counts stored sectors from 0, so it is not the R value. The track must be present, as it
// is dereferenced unchecked.
d88w::Sector& Sector(Disk& disk, int track, int index) {
    return disk.tracks[track]->sectors[static_cast<std::size_t>(index)];
}

// The disk without its tracks of one byte value throughout (formatted, unused) past the first
// eight (where the systems keep their tables): the tracks a file-system reader reads, and small.
Bytes Compact(const d88w::LogicalDisk& logical) {
    Disk disk = d88w::ToDisk(logical);
    for (std::size_t t = 8; t < disk.tracks.size(); ++t) {
        auto& track = disk.tracks[t];
        bool uniform = track.has_value();
        for (std::size_t i = 0; track && uniform && i < track->sectors.size(); ++i) {
            const Bytes& data = track->sectors[i].data;
            uniform = std::all_of(data.begin(), data.end(),
                                  [&](std::uint8_t b) { return b == track->sectors[0].data[0]; });
        }
        if (uniform) {
            track.reset();
        }
    }
    return WriteDisk(disk);
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.emplace_back("set",
                       WriteImage({A(), d88w::CompactSetDisk('B'), d88w::CompactSetDisk('C')}));
    seeds.emplace_back("empty", Bytes{});
    seeds.emplace_back("short", Bytes(687, 0));
    {
        Disk disk = A();
        disk.diskSize = 0; // the same disk 64 times
        seeds.emplace_back("size-zero", WriteDisk(disk));
    }
    {
        Disk back = d88w::CompactSetDisk('B');
        back.diskSize = static_cast<std::uint32_t>(-0x2B0);
        seeds.emplace_back("size-negative", WriteImage({A(), back}));
    }
    {
        Disk disk = A();
        disk.trackOffsets[72] = 0x80000000u;
        disk.trackOffsets[73] = 0xFFFFFF00u;
        disk.trackOffsets[74] = 0x7FFFFFFFu;
        seeds.emplace_back("track-offsets", WriteDisk(disk));
    }
    {
        Disk disk = A();
        Sector(disk, 79, 15).data.resize(128);
        seeds.emplace_back("id-128", WriteDisk(disk));
    }
    {
        Disk disk = A();
        Sector(disk, 79, 15).data.resize(512);
        Sector(disk, 72, 6).dataSize = 0xFFFF;
        seeds.emplace_back("sizes", WriteDisk(disk));
    }
    {
        Disk disk = A();
        d88w::RemoveSector(disk, 74, 2);
        seeds.emplace_back("missing-sector", WriteDisk(disk));
    }
    {
        Disk disk = A();
        Sector(disk, 72, 3).count = 0;
        for (auto& sector : disk.tracks[73]->sectors) {
            sector.count = 1000;
        }
        seeds.emplace_back("counts", WriteDisk(disk));
    }
    {
        Disk disk = A();
        auto& sectors = disk.tracks[72]->sectors;
        std::vector<d88w::Sector> interleaved;
        for (const int r : {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4}) {
            interleaved.push_back(sectors[static_cast<std::size_t>(r - 1)]);
        }
        sectors = interleaved;
        seeds.emplace_back("interleaved", WriteDisk(disk));
    }
    {
        Bytes bytes = WriteDisk(A());
        bytes.resize(bytes.size() - 100);
        seeds.emplace_back("truncated", bytes);
    }
    {
        Disk source = A();
        Disk tiny;
        tiny.tracks[79] = d88w::Track{{Sector(source, 79, 15)}};
        seeds.emplace_back("many-disks", WriteImage(std::vector<Disk>(65, tiny)));
    }
    // A disk of each file system with a file or two, a chain of two clusters among them.
    {
        d88w::FileSpec file;
        file.name = Bytes{'F', 'I', 'L', 'E'};
        file.attribute = 0x02;
        file.clusters = {4, 6};
        file.data = Bytes(5000, 0x41);
        seeds.emplace_back("hu-basic", Compact(d88w::HuBasicDisk({file})));
        file.attribute = 0x01;
        seeds.emplace_back("n88-basic", Compact(d88w::N88BasicDisk(0x00, {file})));
        file.attribute = 0x00;
        seeds.emplace_back("f-basic", Compact(d88w::FBasicDisk({file})));
        seeds.emplace_back("cpm", Compact(d88w::CpmDisk({file})));
        file.attribute = 0x20;
        seeds.emplace_back("fat12", Compact(d88w::Fat12Disk(d88w::k2ddFat, {file})));
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIR\n", argc > 0 ? argv[0] : "d88-fuzz-seeds");
        return 1;
    }
    for (const auto& seed : Seeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.first + ".d88";
        // The first failure ends the run; seeds already saved stay in the directory.
        if (!d88w::SaveFile(path, seed.second)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
