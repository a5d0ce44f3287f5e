#include "BlockReader.h"

#include "ImageFile.h"

#include <algorithm>
#include <cstring>

void BlockReader::ResetMemory(const std::uint8_t* bytes, std::int64_t size) {
    Reset(nullptr);
    m_bytes = bytes;
    m_size = size;
}

void BlockReader::Reset(std::FILE* file) {
    m_file = file;
    m_bytes = nullptr;
    m_size = 0;
    m_lastLength = 0;
    for (std::int64_t& number : m_blockNumbers) {
        number = -1;
    }
}

bool BlockReader::ReadSlow(std::int64_t position, void* destination, std::int32_t count) {
    if (count == 0) {
        return true;
    }
    if (position < 0 || count < 0) {
        return false;
    }
    // Bytes in memory need no blocks: each read is a copy.
    if (m_bytes != nullptr) {
        if (position > m_size - count) {
            return false;
        }
        std::memcpy(destination, m_bytes + position, static_cast<std::size_t>(count));
        return true;
    }
    if (m_file == nullptr) {
        return false;
    }
    // A sector's data as large as a block is read straight into place: keeping it would only
    // push out the headers around it.
    if (count >= kBlockSize) {
        return ReadImageFileAt(m_file, position, destination, static_cast<std::size_t>(count));
    }
    // A header across two blocks, neither kept, whose slots lie side by side: one read for both,
    // so that a walk whose every header straddles two blocks costs no more reads than another.
    const std::int64_t first = position / kBlockSize;
    const auto pair = static_cast<std::size_t>(first % kBlocks);
    if ((position + count - 1) / kBlockSize == first + 1 && pair + 1 < kBlocks &&
        m_blockNumbers[pair] != first && m_blockNumbers[pair + 1] != first + 1) {
        const std::int64_t read = ReadImageFileUpTo(m_file, first * kBlockSize,
                                                    m_data + pair * kBlockSize, 2 * kBlockSize);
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
            const std::int64_t read = ReadImageFileUpTo(m_file, number * kBlockSize,
                                                        m_data + slot * kBlockSize, kBlockSize);
            if (read < 0) {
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
