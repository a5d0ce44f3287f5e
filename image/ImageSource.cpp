/*
 * Reads a whole stream into a byte vector, and serves reads at a given position from a file or a
 * lent memory block. Opening either one closes what was held before, so at most one of m_file and
 * m_memory is set, and the reads test m_file first. File reads go to the ImageFile functions,
 * while memory reads are bounded here by m_length.
 */
#include "ImageSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace d88 {

int ReadStream(std::FILE* file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        // One byte past the limit is asked for, so that a stream of exactly the limit passes.
        const std::size_t room =
            std::min(kChunk, static_cast<std::size_t>(kMaxStreamBytes) + 1 - at);
        if (bytes.capacity() < at + room) {
            // Doubling, but never past the limit: a stream of 128 MiB holds no more than that.
            bytes.reserve(std::min(std::max(2 * bytes.capacity(), at + room),
                                   static_cast<std::size_t>(kMaxStreamBytes) + 1));
        }
        bytes.resize(at + room);
        // Cleared so that an older errno is not reported; a failure that sets none becomes EIO.
        errno = 0;
        const std::size_t read = std::fread(bytes.data() + at, 1, room, file);
        bytes.resize(at + read);
        // With 134217728 bytes held, room is 1, and that one extra byte lands here.
        if (bytes.size() > static_cast<std::size_t>(kMaxStreamBytes)) {
            bytes.resize(static_cast<std::size_t>(kMaxStreamBytes));
            return EFBIG;
        }
        // A short read means the end or an error; bytes read before an error stay in `bytes`.
        if (read < room) {
            if (std::ferror(file)) {
                return errno != 0 ? errno : EIO;
            }
            return 0;
        }
    }
}

} // namespace d88

bool ImageSource::OpenFile(const char* path) {
    Close();
    m_file = OpenImageFile(path);
    if (m_file == nullptr) {
        return false;
    }
    errno = 0;
    m_length = GetImageFileLength(m_file);
    if (m_length < 0) {
        // Saved first, as closing may change errno; the flag is set after Close, which clears it.
        const int error = errno != 0 ? errno : EIO;
        Close();
        m_readFailure = true;
        errno = error;
        return false;
    }
    return true;
}

// m_memory, not the pointer, marks the source open, so a null block of size 0 counts as open.
void ImageSource::OpenMemory(const std::uint8_t* bytes, std::int64_t size) {
    Close();
    m_bytes = bytes;
    m_memory = true;
    m_length = size < 0 ? 0 : size;
}

void ImageSource::Close() {
    if (m_file != nullptr) {
        CloseImageFile(m_file);
    }
    m_file = nullptr;
    m_bytes = nullptr;
    m_memory = false;
    m_readFailure = false;
    m_length = 0;
}

std::int64_t ImageSource::ReadUpTo(std::int64_t position, void* buffer, std::size_t size) const {
    if (position < 0) {
        return -1;
    }
    if (m_file != nullptr) {
        return ReadImageFileUpTo(m_file, position, buffer, size);
    }
    if (!m_memory) {
        return -1;
    }
    if (position >= m_length) {
        return 0;
    }
    // With length 100, position 90 and size 16, 10 bytes are taken.
    const auto taken = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), m_length - position));
    if (taken > 0) {
        std::memcpy(buffer, m_bytes + position, taken);
    }
    return static_cast<std::int64_t>(taken);
}

bool ImageSource::ReadRecord(std::int64_t position, void* header, std::size_t headerSize,
                             void* data, std::size_t dataSize) const {
    if (m_file != nullptr) {
        return ReadImageFileRecord(m_file, position, header, headerSize, data, dataSize);
    }
    const auto at = static_cast<std::int64_t>(headerSize);
    // A false result may leave `header` already filled.
    return ReadUpTo(position, header, headerSize) == at &&
           ReadUpTo(position + at, data, dataSize) == static_cast<std::int64_t>(dataSize);
}

bool ImageSource::Identify(FileIdentity& identity) const {
    return m_file != nullptr && IdentifyImageFile(m_file, identity);
}
