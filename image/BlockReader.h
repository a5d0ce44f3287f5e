// BlockReader: the image's source read in blocks, a few of them kept, so that walking sector
// headers costs no system call per header. Reads are positioned (pread or ReadFile with an
// offset), so no read depends on where an earlier one left the file. The one cache of the image:
// the walks, the listing, the plausibility test and the check all read through it.
#pragma once

#include <cstdint>
#include <cstring>

class ImageSource;

class BlockReader {
public:
    // 2 KiB blocks, 32 of them: an ordinary track (16 sectors of 256 bytes and their headers) in
    // three reads, kept while a run's lookups go through it. A crafted walk that meets each of
    // its headers in another block costs a read a header; smaller blocks make those reads
    // cheaper, larger ones make ordinary tracks cost fewer.
    static constexpr std::int32_t kBlockSize = 2048;
    static constexpr std::int32_t kBlocks = 32;

    BlockReader() : m_source(nullptr), m_blockNumbers(), m_lengths() {}
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Starts reading `source` (null: none), forgets every block read before and the last read
    // error.
    void Reset(const ImageSource* source);
    // Forgets every block read before: the next reads read the source afresh.
    void Forget();
    // Copies `count` bytes at `position`; false unless all of them are in the file (a negative
    // position never is). A count of 0 is always read, and `destination` may then be null.
    // A read that fails (not the file's end) leaves its errno in GetReadError.
    bool Read(std::int64_t position, void* destination, std::int32_t count) {
        // The walks' common case, a header inside the block read last, stays inline.
        const std::int64_t within = position - m_lastStart;
        if (within >= 0 && count > 0 && within + count <= m_lastLength) {
            std::memcpy(destination, m_last + within, static_cast<std::size_t>(count));
            return true;
        }
        return ReadSlow(position, destination, count);
    }

    // Whether all `count` bytes at `position` lie in one block kept, which one read gave.
    bool HoldsInOneBlock(std::int64_t position, std::int32_t count) const;
    // The errno of the last read that failed since Reset, 0 when none did.
    int GetReadError() const { return m_readError; }

private:
    bool ReadSlow(std::int64_t position, void* destination, std::int32_t count);
    std::int64_t ReadSource(std::int64_t position, void* destination, std::int64_t count);

    const std::uint8_t* m_last = nullptr;
    std::int64_t m_lastStart = 0;
    std::int64_t m_lastLength = 0; // 0: no block read last
    const ImageSource* m_source;
    int m_readError = 0;
    std::int64_t m_blockNumbers[kBlocks];      // -1: the slot holds nothing
    std::int32_t m_lengths[kBlocks];           // short at the end of the file
    std::uint8_t m_data[kBlocks * kBlockSize]; // slot k at k kBlockSize
};
