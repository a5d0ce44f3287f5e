#include "TempFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

namespace {

// A name another process cannot guess, so it cannot plant anything there in advance; a second
// run in the same directory draws its own. Every name is drawn afresh from the system's random
// source: one name seen gives no clue to the next.
std::uint64_t RandomBits() {
    try {
        static std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // No random source: the clock still differs between calls and runs. The exclusive
        // create keeps such a name safe, only no longer unguessable.
        static std::uint64_t calls = 0;
        return static_cast<std::uint64_t>(
                   std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
               (++calls * 0x9E3779B97F4A7C15u);
    }
}

// The attempts before giving up on names that are all taken: only a directory flooded with
// this tool's temporary names, or a failing random source, can use them up.
constexpr int kAttempts = 100;

} // namespace

int CreateTempFile(const char* name, const ExistingFile& existing, char (&tempName)[kTempNameSize],
                   std::FILE*& file) {
    file = nullptr;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int length = std::snprintf(tempName, sizeof tempName, "%s.d88cut-%016llx", name,
                                         static_cast<unsigned long long>(RandomBits()));
        if (length < 0 || length >= static_cast<int>(sizeof tempName)) {
            return ENAMETOOLONG;
        }
        const int error = CreateExclusive(tempName, name, existing, file);
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}
