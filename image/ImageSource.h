// ImageSource: the bytes an image is read from, either an open file or a block of memory the
// caller lends. Its length is found once, when it opens; every part of the programs that reads
// the image (the reader's walks, the plausibility test, the check) reads through one source, so
// all of them see one file whatever its path names by then. A plain object: no heap, no virtual
// functions; the file itself is never handed out.
#pragma once

#include "ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace d88 {

// The most a stream (standard input, a pipe) is read into memory: 64 disks of 2HD (some 1.2 MB
// each) with room to spare. A longer stream is refused rather than held.
constexpr std::int64_t kMaxStreamBytes = std::int64_t{128} << 20;

// Reads `file` to its end into `bytes`, at most kMaxStreamBytes. 0 on success; EFBIG when the
// stream holds more than the limit (`bytes` then holds the limit's worth), another errno when a
// read fails.
int ReadStream(std::FILE* file, std::vector<std::uint8_t>& bytes);

} // namespace d88

class ImageSource {
public:
    ImageSource() = default;
    ~ImageSource() { Close(); }
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Opens `path` as OpenImageFile does and finds its length: as far as its reads go (a device
    // whose size by seeking is 0 too). False, with errno saying why, when it cannot be opened,
    // and when it opens but its first bytes cannot be read (/proc/self/mem, a failing medium):
    // then IsReadFailure() is true.
    bool OpenFile(const char* path);
    // Borrows `size` bytes at `bytes`, which the caller keeps alive until Close.
    void OpenMemory(const std::uint8_t* bytes, std::int64_t size);
    void Close();
    bool IsOpen() const { return m_file != nullptr || m_memory; }
    bool IsReadFailure() const { return m_readFailure; }
    std::int64_t GetLength() const { return m_length; }

    // Up to `size` bytes at `position`: the count, short only at the end, or -1 on a read error.
    std::int64_t ReadUpTo(std::int64_t position, void* buffer, std::size_t size) const;
    // A sector's header and the data after it, in one read, so that both come from the file as
    // it was at one moment: false unless all of both were read.
    bool ReadRecord(std::int64_t position, void* header, std::size_t headerSize, void* data,
                    std::size_t dataSize) const;
    // Which file the source reads: false for memory, which is no file.
    bool Identify(FileIdentity& identity) const;

private:
    std::FILE* m_file = nullptr;
    const std::uint8_t* m_bytes = nullptr;
    bool m_memory = false;
    bool m_readFailure = false;
    std::int64_t m_length = 0;
};
