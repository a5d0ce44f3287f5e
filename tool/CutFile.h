#pragma once

#include <cstdint>

// Reads skip + length bytes from the sector run starting at (track, c, h, r, n) into g_buffer
// and writes the last `length` of them to the file `name` in the current directory, replacing
// any file of that name. Prints the progress line once the run's first sector was read.
//
// The file is only ever replaced whole: if the run breaks off, or the file cannot be written in
// full, an earlier file of that name stays as it was, the reason goes to standard error and the
// result is false. A run unreadable from its first sector prints nothing.
bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
             std::int32_t n, std::int32_t skip, std::int32_t length);
