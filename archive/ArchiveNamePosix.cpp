#include "ArchiveName.h"

#include <archive_entry.h>

#include <clocale>

// The programs run in the C locale, ASCII, which holds no other character: a Unicode name
// would fail to convert.
NameLocale::NameLocale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    m_saved = current != nullptr ? current : "C";
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr) {
            break;
        }
    }
}

NameLocale::~NameLocale() {
    std::setlocale(LC_CTYPE, m_saved.c_str());
}

std::string EntryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    return name != nullptr ? name : "";
}
