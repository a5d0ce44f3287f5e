// The image container: opening and closing the file, the disk index and the disk selection.
#include "D88Image.h"

#include "ImageFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

D88Image::D88Image()
    : m_file(nullptr), m_currentDisk(-1), m_diskCount(0), m_firstSector(1), m_lastSector(16),
      m_diskOffsets(), m_diskSize(0), m_diskOffset(0), m_trackOffsets(), m_mediaType(-1), m_name() {
}

D88Image::~D88Image() {
    Close();
}

void D88Image::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_bytes = nullptr;
    m_size = 0;
    m_blocks.Reset(nullptr);
    m_diskCount = 0;
    m_currentDisk = -1;
    m_mediaType = -1;
    // The selected disk's offset, size, track table and name are kept on purpose: GetDiskName
    // still answers with the last selection after closing.
}

bool D88Image::Open(const char* path) {
    // Reopening closes the earlier stream first, so an object reused for several files never
    // leaks one; a failed open then leaves the object closed.
    Close();
    if (path == nullptr) {
        return true;
    }
    // A pipe or a terminal is refused here: every read below starts with a seek. errno tells
    // the caller why.
    m_file = OpenImageFile(path);
    if (m_file == nullptr) {
        return false;
    }
    m_blocks.Reset(m_file);
    IndexDisks();
    return true;
}

bool D88Image::OpenMemory(const std::uint8_t* bytes, std::int64_t size) {
    Close();
    static const std::uint8_t kNoBytes = 0;
    m_bytes = bytes != nullptr && size > 0 ? bytes : &kNoBytes;
    m_size = size > 0 ? size : 0;
    m_blocks.ResetMemory(m_bytes, m_size);
    IndexDisks();
    return true;
}

std::int64_t D88Image::GetLength() const {
    if (m_bytes != nullptr) {
        return m_size;
    }
    return m_file != nullptr ? GetImageFileLength(m_file) : 0;
}

std::int64_t D88Image::ReadAt(std::int64_t position, void* buffer, std::size_t size) const {
    if (m_bytes != nullptr) {
        if (position < 0) {
            return -1;
        }
        const std::int64_t count = std::max<std::int64_t>(
            0, std::min<std::int64_t>(static_cast<std::int64_t>(size), m_size - position));
        std::memcpy(buffer, m_bytes + position, static_cast<std::size_t>(count));
        return count;
    }
    return m_file != nullptr ? ReadImageFileUpTo(m_file, position, buffer, size) : -1;
}

void D88Image::RestartBlocks() {
    if (m_bytes != nullptr) {
        m_blocks.ResetMemory(m_bytes, m_size);
    } else {
        m_blocks.Reset(m_file);
    }
}

void D88Image::IndexDisks() {
    // Disk sizes are not checked against the file: the next header is simply looked for where
    // the previous size points. A size of 0 repeats the same disk up to the limit. A negative
    // size is damage and ends the index after its disk: it would lead back to earlier disks and
    // index them again. A size that leads past the file's signed 32-bit offsets ends it too, as
    // a failed seek would.
    std::int64_t offset = 0;
    while (m_diskCount < kMaxDisks && offset <= INT32_MAX) {
        d88::DiskHeader header;
        if (!m_blocks.Read(offset, header.bytes, d88::kDiskHeaderSize)) {
            break;
        }
        m_diskOffsets[m_diskCount] = static_cast<std::int32_t>(offset);
        ++m_diskCount;
        const std::int32_t size = header.GetDiskSize();
        if (size < 0) {
            break;
        }
        offset += size;
    }
}

bool D88Image::SelectDisk(std::int32_t index) {
    if (!IsOpen()) {
        return false;
    }
    m_diskOffset = -1;
    m_currentDisk = -1;
    m_mediaType = -1;
    m_diskSize = 0;
    for (char& ch : m_name) {
        ch = '\0';
    }
    if (index < 0 || index >= m_diskCount) {
        return false;
    }
    // The header was complete when Open indexed it, but the file may have been cut short since;
    // a header that no longer reads in full selects nothing rather than half a disk. So the
    // blocks read before are read again.
    RestartBlocks();
    d88::DiskHeader header;
    if (!m_blocks.Read(m_diskOffsets[index], header.bytes, d88::kDiskHeaderSize)) {
        return false;
    }
    m_diskOffset = m_diskOffsets[index];
    for (int track = 0; track < d88::kTrackCount; ++track) {
        m_trackOffsets[track] = header.GetTrackOffset(track);
    }
    m_mediaType = header.GetMediaType();
    m_diskSize = header.GetDiskSize();
    // Some images fill all 16 name bytes, leaving no NUL in the field; m_name has a 17th byte
    // that stays NUL so the name is always properly ended.
    const std::uint8_t* field = header.GetNameField();
    for (int i = 0; i < d88::kNameSize && field[i] != 0; ++i) {
        m_name[i] = static_cast<char>(field[i]);
    }
    m_currentDisk = index;
    return true;
}

void D88Image::SetGeometry(std::int32_t firstSector, std::int32_t lastSector) {
    m_firstSector = firstSector;
    m_lastSector = lastSector;
}
