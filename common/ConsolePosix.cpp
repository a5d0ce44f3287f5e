#include "Console.h"

#include <clocale>
#include <langinfo.h>
#include <string>
#include <unistd.h>

namespace {

// The character set a codeset name (nl_langinfo's, as each C library spells it) says, its
// case, hyphens and underscores aside. A character set that extends Shift_JIS or EUC-JP and
// keeps its bytes (JIS X 0213's, Microsoft's) shows what is written for that one.
ConsoleCharset CharsetNamed(const char* codeset) {
    std::string name;
    for (const char* p = codeset; *p != '\0'; ++p) {
        if (*p != '-' && *p != '_') {
            name += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
        }
    }
    if (name == "UTF8") {
        return ConsoleCharset::Utf8;
    }
    for (const char* sjis :
         {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI", "SHIFTJISX0213"}) {
        if (name == sjis) {
            return ConsoleCharset::ShiftJis;
        }
    }
    for (const char* euc : {"EUCJP", "UJIS", "EUCJPMS", "EUCJISX0213"}) {
        if (name == euc) {
            return ConsoleCharset::EucJp;
        }
    }
    return ConsoleCharset::Ascii;
}

// The user's locale is looked at once and the program's own is put back at once, so that
// nothing else the programs do (number formats, strerror's texts) changes with it.
ConsoleCharset LocaleCharset() {
    static const ConsoleCharset charset = [] {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current != nullptr ? current : "C";
        ConsoleCharset found = ConsoleCharset::Ascii;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            const char* codeset = nl_langinfo(CODESET);
            found = codeset != nullptr ? CharsetNamed(codeset) : ConsoleCharset::Ascii;
        }
        std::setlocale(LC_CTYPE, saved.c_str());
        return found;
    }();
    return charset;
}

} // namespace

bool IsConsole(std::FILE* file) {
    const int fd = fileno(file);
    return fd >= 0 && isatty(fd) == 1;
}

ConsoleCharset ConsoleCharsetOf(std::FILE* file) {
    return IsConsole(file) ? LocaleCharset() : ConsoleCharset::None;
}

bool WriteToConsole(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}
