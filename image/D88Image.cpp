// The image container: opening and closing the file, the disk index and the disk selection.
#include "D88Image.h"

#include <cerrno>
#include <cstdint>

D88Image::D88Image()
    : m_readError(0), m_currentDisk(-1), m_diskCount(0), m_firstSector(1), m_lastSector(16),
      m_diskOffsets(), m_diskSize(0), m_diskOffset(0), m_trackOffsets(), m_mediaType(-1),
      m_writeProtect(-1), m_name() {}

D88Image::~D88Image() {
    Close();
}

void D88Image::Close() {
    m_source.Close();
    m_openFailedReading = false;
    m_blocks.Reset(nullptr);
    m_readError = 0;
    m_diskCount = 0;
    m_currentDisk = -1;
    m_mediaType = -1;
    m_writeProtect = -1;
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
    // A pipe or a terminal is refused here: every read below is positioned. errno tells the
    // caller why.
    if (!m_source.OpenFile(path)) {
        m_openFailedReading = m_source.IsReadFailure();
        return false;
    }
    IndexDisks();
    // A file whose first header cannot be read, where it holds one, cannot be read at all: that
    // is no image without disks.
    if (m_diskCount == 0 && m_readError != 0) {
        const int error = m_readError;
        Close();
        m_openFailedReading = true;
        errno = error;
        return false;
    }
    return true;
}

bool D88Image::OpenMemory(const std::uint8_t* bytes, std::int64_t size) {
    Close();
    m_source.OpenMemory(bytes, size);
    IndexDisks();
    return true;
}

void D88Image::IndexDisks() {
    m_blocks.Reset(&m_source);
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
    m_readError = m_blocks.GetReadError();
}

bool D88Image::SelectDisk(std::int32_t index) {
    if (!m_source.IsOpen()) {
        return false;
    }
    m_diskOffset = -1;
    m_currentDisk = -1;
    m_mediaType = -1;
    m_writeProtect = -1;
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
    m_blocks.Forget();
    d88::DiskHeader header;
    if (!m_blocks.Read(m_diskOffsets[index], header.bytes, d88::kDiskHeaderSize)) {
        if (m_readError == 0) {
            m_readError = m_blocks.GetReadError();
        }
        return false;
    }
    m_diskOffset = m_diskOffsets[index];
    for (int track = 0; track < d88::kTrackCount; ++track) {
        m_trackOffsets[track] = header.GetTrackOffset(track);
    }
    m_mediaType = header.GetMediaType();
    m_writeProtect = header.GetWriteProtect();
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
