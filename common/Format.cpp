/*
 * Formats on the stack first, and that call's return value gives the exact size for a second pass
 * into the string.
 */
#include "Format.h"

#include <cstdio>

bool FormatV(std::string& text, const char* format, std::va_list args) {
    std::va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    // Most texts are short: one pass into a small buffer, a second only for a longer one.
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    bool formatted = length >= 0;
    if (!formatted) {
        text.clear();
    } else if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        // Room for vsnprintf's terminating null, dropped by the resize: 256 characters take 257
        // bytes.
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        formatted = std::vsnprintf(&text[0], text.size(), format, again) == length;
        text.resize(formatted ? static_cast<std::size_t>(length) : 0);
    }
    va_end(again);
    return formatted;
}

std::string Format(const char* format, ...) {
    std::string text;
    std::va_list args;
    va_start(args, format);
    // A failure shows only as an empty string.
    FormatV(text, format, args);
    va_end(args);
    return text;
}
