// The platform's side of reading an image: opening a file that can be positioned, and reads
// that reach every offset the format can name, on Windows too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens `path` for binary reading. Fails, with errno set, for what cannot be read at any offset:
// a directory (EISDIR), and a pipe, FIFO or terminal (ESPIPE). A FIFO with no writer is refused
// at once rather than waited on.
std::FILE* OpenImageFile(const char* path);
// Closes a file OpenImageFile opened. On Windows it also drops the file's read-only view, which
// would otherwise keep another program (or this one) from truncating or replacing the file.
void CloseImageFile(std::FILE* file);

// Whether `path` names a pipe or a FIFO (a socket too), which is read as a stream: opened once,
// so that the program writing it never finds its reader gone between two opens.
bool IsStreamPath(const char* path);

// Opens `path` (nullptr: standard input) for reading from start to end, as a stream is read, in
// binary mode; nullptr with errno when it cannot be opened. A FIFO is waited on, as `cat` waits.
std::FILE* OpenImageStream(const char* path);

// Positioned reads, one system call for a whole block (pread; ReadFile with an offset on
// Windows), which neither use nor move the stream's own position and buffer.
// Reads up to `size` bytes at `position`: the count read, short only at the end of the file, or
// -1 on a read error.
std::int64_t ReadImageFileUpTo(std::FILE* file, std::int64_t position, void* buffer,
                               std::size_t size);
// Reads `size` bytes at `position`; false unless all of them were read.
bool ReadImageFileAt(std::FILE* file, std::int64_t position, void* buffer, std::size_t size);
// Reads `headerSize` bytes at `position` into `header` and the `dataSize` after them into `data`
// with one read (preadv), so that a file rewritten meanwhile cannot give a header of one moment
// and data of another; false unless all of them were read.
bool ReadImageFileRecord(std::FILE* file, std::int64_t position, void* header,
                         std::size_t headerSize, void* data, std::size_t dataSize);

// Which file an open stream is (device and inode; volume and file index on Windows), to tell
// whether another name leads to it.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;

    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};
bool IdentifyImageFile(std::FILE* file, FileIdentity& identity);

// A file whose reads go on this far (a device such as /dev/zero) has no end that matters: far past
// every position the format can name.
constexpr std::int64_t kEndlessFileLength = std::int64_t{1} << 40;

// The file's length in bytes: where its reads end, as the reader finds its end (a header is there
// when its bytes read), at most kEndlessFileLength; -1 when a read fails (/proc/self/mem, a
// failing disk). One rule for every program that asks, whatever the length by seeking says.
std::int64_t GetImageFileLength(std::FILE* file);

// The length by seeking to the end, -1 when the seek fails: the platform's guess, which
// GetImageFileLength confirms by reading.
std::int64_t LengthBySeeking(std::FILE* file);
