// printf's formatting into a std::string: the one way the programs format text, so that no text
// is cut at some buffer's size, whatever a path or a finding holds.
#pragma once

#include <cstdarg>
#include <string>

// Formats into `text`, replacing what it held (its room is reused); false, with `text` empty,
// only when the C library cannot format at all (an invalid format).
bool FormatV(std::string& text, const char* format, std::va_list args);

// The formatted text, whole.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
Format(const char* format, ...);
