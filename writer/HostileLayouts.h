// Hostile images: layouts that make d88cut's and d88info's sector lookups and d88info's check do
// as much work as the reader's limits let them, for the worst-case benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace d88w {

enum class HostileLayout {
    // 64 disks whose every track runs through one chain of empty headers, each in a block of its
    // own, to the wanted sectors as the last of the 256 headers a lookup examines: every lookup
    // of every disk reads some 210 blocks, and every disk is a Disk A.
    Sparse,
    // The same with every header of the chain lying across two blocks.
    Straddling,
    // The 164 tracks of 64 disks woven together, 256 records each and none shared: a track's
    // records lie 64 KiB apart with thousands of other tracks' in between, so every record a
    // lookup, a listing or the check reads lies in another block than the one before; the
    // tracks the tool reads end in the wanted sectors, so every disk is a Disk A.
    Woven,
};

constexpr HostileLayout kHostileLayouts[] = {HostileLayout::Sparse, HostileLayout::Straddling,
                                             HostileLayout::Woven};

const char* HostileLayoutName(HostileLayout layout);
// False for an unknown name.
bool HostileLayoutByName(const char* name, HostileLayout& layout);

// The image of `layout`, `bytes` long (what the layout does not use is zeros after it); empty
// when that is too small for the layout or past 2 GiB.
std::vector<std::uint8_t> MakeHostileImage(HostileLayout layout, std::uint64_t bytes);

// The Disks A a run recognises in the image of `layout`.
int HostileDisksA(HostileLayout layout);

} // namespace d88w
