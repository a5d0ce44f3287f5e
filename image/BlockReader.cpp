#include "BlockReader.h"

#include "ImageFile.h"

#include <algorithm>
#include <cstring>

void BlockReader::Reset(std::FILE* file) {
    m_file = file;
    m_lastLength = 0;
    for (std::int64_t& number : m_blockNumbers) {
        number = -1;
    }
}

bool BlockReader::ReadSlow(std::int64_t position, void* destination, std::int32_t count) {
    if (count == 0) {
        return true;
    }
    if (m_file == nullptr || position < 0 || count < 0) {
        return false;
    }
    // A sector's data as large as a block is read straight into place: keeping it would only
    // push out the headers around it.
    if (count >= kBlockSize) {
        return ReadImageFileAt(m_file, position, destination, static_cast<std::size_t>(count));
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        const std::int64_t number = position / kBlockSize;
        const auto slot = static_cast<std::size_t>(number % kBlocks);
        if (m_blockNumbers[slot] != number) {
            const std::int64_t read =
                ReadImageFileUpTo(m_file, number * kBlockSize, m_data[slot], kBlockSize);
            if (read < 0) {
                m_blockNumbers[slot] = -1;
                m_lastLength = 0;
                return false;
            }
            m_blockNumbers[slot] = number;
            m_lengths[slot] = static_cast<std::int32_t>(read);
        }
        m_last = m_data[slot];
        m_lastStart = number * kBlockSize;
        m_lastLength = m_lengths[slot];
        const auto within = static_cast<std::int32_t>(position - number * kBlockSize);
        const std::int32_t available = m_lengths[slot] - within;
        if (available <= 0) {
            return false;
        }
        const std::int32_t taken = std::min(available, count);
        std::memcpy(out, m_data[slot] + within, static_cast<std::size_t>(taken));
        out += taken;
        position += taken;
        count -= taken;
    }
    return true;
}
