// Text between the 8-bit strings the programs carry and UTF-16, the text of Windows' wide API.
// On Windows the programs take their arguments as UTF-16 and carry them as UTF-8, so that no
// path passes through a code page that cannot hold it. A name NTFS holds need not be valid
// UTF-16: a lone surrogate is carried in its own three-byte form (as WTF-8 does), so that the
// name converts back to the very same UTF-16 and the file opens.
#pragma once

#include <cstddef>
#include <string>

// `text` as UTF-8, a lone surrogate in its three-byte form (ED A0 80 to ED BF BF).
std::string Utf16ToUtf8(const char16_t* text, std::size_t size);

// `text` as UTF-16: the inverse of Utf16ToUtf8, a surrogate's three-byte form back to that
// surrogate. A byte that starts no UTF-8 sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const char* text, std::size_t size);

// `text` with each surrogate's three-byte form replaced by one U+FFFD: valid UTF-8, for a
// report that names a path the program carries.
std::string ReplaceLoneSurrogates(const std::string& text);

// The path the program was given, as a report names it: on Windows the UTF-8 of its UTF-16,
// U+FFFD for a lone surrogate only; elsewhere its bytes as given.
std::string PathForReport(const char* path);

#ifdef _WIN32
// The same conversions for the wide API's wchar_t, which is UTF-16 there.
std::wstring WideFromUtf8(const char* text);
std::string Utf8FromWide(const wchar_t* text);

// The most UTF-16 units a path of the wide API can take, its terminating NUL included.
constexpr std::size_t kWidePathSize = 32768;
// `path` as a NUL-ended wide path, without allocating (the reader never does). False, with
// errno ENAMETOOLONG, when it does not fit.
bool WidePath(const char* path, wchar_t (&wide)[kWidePathSize]);
#endif
