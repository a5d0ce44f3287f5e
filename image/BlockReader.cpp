/*
 * Serves byte ranges of the source from a small direct-mapped cache: block b can sit only in slot
 * b % kBlocks, so a newer block evicts the one there. Reads that miss the inline path land in
 * ReadSlow, which fills slots through ReadSource and then moves the last-block window that the
 * inline path tests. Reset must supply a source before any read of one byte or more can succeed.
 */
#include "BlockReader.h"

#include "ImageSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void BlockReader::Reset(const ImageSource* source) {
    m_source = source;
    m_readError = 0;
    Forget();
}

void BlockReader::Forget() {
    m_lastLength = 0;
    for (std::int64_t& number : m_blockNumbers) {
        number = -1;
    }
}

std::int64_t BlockReader::ReadSource(std::int64_t position, void* destination, std::int64_t count) {
    // Cleared first so that a stale errno is not taken for this read's; a failure that sets none
    // is recorded as EIO.
    errno = 0;
    const std::int64_t read =
        m_source->ReadUpTo(position, destination, static_cast<std::size_t>(count));
    if (read < 0) {
        m_readError = errno != 0 ? errno : EIO;
    }
    return read;
}

bool BlockReader::HoldsInOneBlock(std::int64_t position, std::int32_t count) const {
    if (position < 0 || count <= 0) {
        return false;
    }
    const std::int64_t number = position / kBlockSize;
    const auto slot = static_cast<std::size_t>(number % kBlocks);
    // The last byte must fall in the same block, the slot must hold that very block, and a block
    // cut short by the file's end must reach far enough.
    return (position + count - 1) / kBlockSize == number && m_blockNumbers[slot] == number &&
           position - number * kBlockSize + count <= m_lengths[slot];
}

bool BlockReader::ReadSlow(std::int64_t position, void* destination, std::int32_t count) {
    if (count == 0) {
        return true;
    }
    if (m_source == nullptr || position < 0 || count < 0) {
        return false;
    }
    // A sector's data as large as a block is read straight into place: keeping it would only
    // push out the headers around it.
    if (count >= kBlockSize) {
        return ReadSource(position, destination, count) == count;
    }
    // A header across two blocks, neither kept, whose slots lie side by side: one read for both,
    // so that a walk whose every header straddles two blocks costs no more reads than another.
    const std::int64_t first = position / kBlockSize;
    const auto pair = static_cast<std::size_t>(first % kBlocks);
    if ((position + count - 1) / kBlockSize == first + 1 && pair + 1 < kBlocks &&
        m_blockNumbers[pair] != first && m_blockNumbers[pair + 1] != first + 1) {
        // For 16 bytes at 2040 in a 3000-byte source, this one read returns 3000: slot 0 gets
        // length 2048, slot 1 gets 952, and the loop below copies 8 bytes from each.
        const std::int64_t read =
            ReadSource(first * kBlockSize, m_data + pair * kBlockSize, 2 * kBlockSize);
        if (read < 0) {
            m_blockNumbers[pair] = -1;
            m_blockNumbers[pair + 1] = -1;
            m_lastLength = 0;
            return false;
        }
        m_blockNumbers[pair] = first;
        m_lengths[pair] = static_cast<std::int32_t>(std::min<std::int64_t>(read, kBlockSize));
        m_blockNumbers[pair + 1] = first + 1;
        m_lengths[pair + 1] =
            static_cast<std::int32_t>(std::max<std::int64_t>(read - kBlockSize, 0));
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        const std::int64_t number = position / kBlockSize;
        const auto slot = static_cast<std::size_t>(number % kBlocks);
        if (m_blockNumbers[slot] != number) {
            const std::int64_t read =
                ReadSource(number * kBlockSize, m_data + slot * kBlockSize, kBlockSize);
            if (read < 0) {
                // The failed read may have overwritten part of the slot, and the last-block window
                // may point into it, so both are dropped.
                m_blockNumbers[slot] = -1;
                m_lastLength = 0;
                return false;
            }
            m_blockNumbers[slot] = number;
            m_lengths[slot] = static_cast<std::int32_t>(read);
        }
        m_last = m_data + slot * kBlockSize;
        m_lastStart = number * kBlockSize;
        m_lastLength = m_lengths[slot];
        const auto within = static_cast<std::int32_t>(position - number * kBlockSize);
        const std::int32_t available = m_lengths[slot] - within;
        // The range runs past the source's end; bytes from earlier blocks may already be in the
        // destination.
        if (available <= 0) {
            return false;
        }
        const std::int32_t taken = std::min(available, count);
        std::memcpy(out, m_data + slot * kBlockSize + within, static_cast<std::size_t>(taken));
        out += taken;
        position += taken;
        count -= taken;
    }
    return true;
}
