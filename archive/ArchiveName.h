// The platform's side of a member's name: libarchive converts a name the archive says is
// Unicode (a zip name flagged UTF-8, every 7z name, an LZH name, which it is told is code page
// 932, the habit of the Japanese archivers that made them) into the current locale's character
// set, and holds it as wide characters on Windows; a zip name the archive says nothing of is
// copied as its bytes.
#pragma once

#include <string>

struct archive_entry;

// While one lives, libarchive's conversions give UTF-8 (POSIX: a UTF-8 locale for LC_CTYPE, the
// programs' own put back after; Windows: nothing to do).
class NameLocale {
public:
    NameLocale();
    ~NameLocale();
    NameLocale(const NameLocale&) = delete;
    NameLocale& operator=(const NameLocale&) = delete;

private:
    std::string m_saved;
};

// The entry's name: UTF-8 where the archive says it is Unicode, else its bytes; empty when
// libarchive has none.
std::string EntryName(archive_entry* entry);
