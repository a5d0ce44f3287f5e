// BlockReader: the image file read in blocks, a few of them kept, so that walking sector headers
// costs no system call per header. Reads are positioned (pread or ReadFile with an offset), so
// no read depends on where an earlier one left the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

class BlockReader {
public:
    // 2 KiB blocks, 32 of them: an ordinary track (16 sectors of 256 bytes and their headers) in
    // three reads, kept while a run's lookups go through it. A crafted walk that meets each of
    // its headers in another block costs a read a header; smaller blocks make those reads
    // cheaper, larger ones make ordinary tracks cost fewer.
    static constexpr std::int32_t kBlockSize = 2048;
    static constexpr std::int32_t kBlocks = 32;

    BlockReader() : m_file(nullptr), m_blockNumbers(), m_lengths() {}
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Starts reading `file` (null: none) and forgets every block read before.
    void Reset(std::FILE* file);
    // Starts reading `size` bytes in memory, which the caller keeps alive.
    void ResetMemory(const std::uint8_t* bytes, std::int64_t size);
    // Copies `count` bytes at `position`; false unless all of them are in the file (a negative
    // position never is). A count of 0 is always read, and `destination` may then be null.
    bool Read(std::int64_t position, void* destination, std::int32_t count) {
        // The walks' common case, a header inside the block read last, stays inline.
        const std::int64_t within = position - m_lastStart;
        if (within >= 0 && count > 0 && within + count <= m_lastLength) {
            std::memcpy(destination, m_last + within, static_cast<std::size_t>(count));
            return true;
        }
        return ReadSlow(position, destination, count);
    }

private:
    bool ReadSlow(std::int64_t position, void* destination, std::int32_t count);

    const std::uint8_t* m_last = nullptr;
    std::int64_t m_lastStart = 0;
    std::int64_t m_lastLength = 0; // 0: no block read last
    std::FILE* m_file;
    const std::uint8_t* m_bytes = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_blockNumbers[kBlocks];      // -1: the slot holds nothing
    std::int32_t m_lengths[kBlocks];           // short at the end of the file
    std::uint8_t m_data[kBlocks * kBlockSize]; // slot k at k kBlockSize
};
