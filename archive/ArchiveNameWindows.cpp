#include "ArchiveName.h"

#include "Utf16.h"

#include <archive_entry.h>

#include <cwchar>

NameLocale::NameLocale() {}

NameLocale::~NameLocale() {}

// A name held as bytes (a zip name not flagged UTF-8) comes as them; one libarchive holds only
// as wide characters (UTF-16 here), which it cannot give in the C locale's character set, as
// its UTF-16 in UTF-8.
std::string EntryName(archive_entry* entry) {
    if (const char* name = archive_entry_pathname(entry)) {
        return name;
    }
    const wchar_t* wide = archive_entry_pathname_w(entry);
    return wide != nullptr ? Utf8FromWide(wide) : std::string();
}
