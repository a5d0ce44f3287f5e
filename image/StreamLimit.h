// The most bytes an image read whole into memory may hold (a stream, an archive's member): far
// past any real collection's image, and what a crafted source can make the programs allocate.
#pragma once

#include <cstdint>

namespace d88 {
constexpr std::int64_t kMaxStreamBytes = std::int64_t{128} << 20;
} // namespace d88
