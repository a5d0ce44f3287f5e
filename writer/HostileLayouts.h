// Hostile images: layouts that make d88cut's and d88info's sector lookups walk as far as an
// image of a given size lets them, for the worst-case benchmark and for the tests that compare
// the reader with a plain walk.
#pragma once

#include <cstdint>
#include <vector>

namespace d88w {

enum class HostileLayout {
    // 64 bare disks whose walks run on through the later disks' headers and one chain of empty
    // headers filling the file, to the sectors that make every disk a Disk A.
    Chain,
    // 64 disks whose walks never meet until the very end: each steps through the file on a path
    // of its own, interleaved with the others', so a sweep keeps 64 walks apart.
    Interleaved,
    // The chain behind the identification sector, with counts that stop each disk's walks at a
    // place of their own, so walks that met part again one after another; only the last disk's
    // walks reach the files' sectors.
    Staggered,
};

constexpr HostileLayout kHostileLayouts[] = {HostileLayout::Chain, HostileLayout::Interleaved,
                                             HostileLayout::Staggered};

const char* HostileLayoutName(HostileLayout layout);
// False for an unknown name.
bool HostileLayoutByName(const char* name, HostileLayout& layout);

// The image of `layout`, `bytes` long (rounded down to its records); empty when that is too
// small for the layout or past 2 GiB.
std::vector<std::uint8_t> MakeHostileImage(HostileLayout layout, std::uint64_t bytes);

// The Disks A a run recognises in the image of `layout`.
int HostileDisksA(HostileLayout layout);

} // namespace d88w
