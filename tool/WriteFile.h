// The one way d88cut writes an output file, the set's four and --extract's alike: into a
// temporary file beside its name, renamed over the name only once every byte was written and
// the file closed. A full disk, a file-size limit or an interrupt then leaves no truncated file
// behind, a file of that name stays as it was until the new one is whole, and a link at the name
// is replaced, never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class WriteStep { Create, Write };

// Writes `size` bytes as the file `name` in the current directory, through g_outFile; with
// `time`, the file's modification time becomes it (seconds since 1970, UTC) before it is
// renamed. Returns 0, or the errno of the first failure, with the step it failed at.
int WriteReplacing(const char* name, const std::uint8_t* data, std::size_t size,
                   const std::int64_t* time, WriteStep& failed);

// Sets the open file's modification (and access) time; 0 or an errno. Each platform's half in
// FolderPosix.cpp / FolderWindows.cpp.
int SetStreamTime(std::FILE* file, std::int64_t time);
