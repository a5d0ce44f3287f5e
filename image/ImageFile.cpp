#include "ImageFile.h"

bool ReadImageFileAt(std::FILE* file, std::int64_t position, void* buffer, std::size_t size) {
    return ReadImageFileUpTo(file, position, buffer, size) == static_cast<std::int64_t>(size);
}

namespace {

// 1 when a byte reads at `position`, 0 at the end of the file, -1 on a read error.
int ByteAt(std::FILE* file, std::int64_t position) {
    std::uint8_t byte = 0;
    const std::int64_t read = ReadImageFileUpTo(file, position, &byte, 1);
    return read < 0 ? -1 : static_cast<int>(read);
}

} // namespace

std::int64_t GetImageFileLength(std::FILE* file) {
    // The length by seeking is a guess, confirmed by reading the bytes on either side of it: a
    // disk file's is right, but a device or a /proc file says 0 (a sysfs file 4096) whatever
    // its reads give, and the reader, which only reads, would see another file than the check.
    // Otherwise the end is searched for by halving, with single-byte reads (the bytes that read
    // are the file's first ones): some 40 reads.
    std::int64_t guess = LengthBySeeking(file);
    if (guess < 0 || guess > kEndlessFileLength) {
        guess = 0;
    }
    std::int64_t low = 0;                   // every byte before it reads
    std::int64_t high = kEndlessFileLength; // none reads at it, or it is the limit
    if (guess > 0) {
        const int before = ByteAt(file, guess - 1);
        if (before < 0) {
            return -1;
        }
        if (before == 0) {
            high = guess - 1;
        } else {
            low = guess;
        }
    }
    if (low == guess) {
        const int at = ByteAt(file, guess);
        if (at <= 0) {
            return at < 0 ? -1 : guess;
        }
        low = guess + 1;
    }
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const int at = ByteAt(file, middle);
        if (at < 0) {
            return -1;
        }
        if (at > 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}
