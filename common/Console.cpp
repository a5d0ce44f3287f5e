#include "Console.h"

#ifdef _WIN32

// Left as the console has always been written: the code page decides what it shows. A console
// that takes UTF-8 through WriteConsoleW (where GetConsoleMode succeeds) fits in here.

bool IsConsole(std::FILE*) {
    return false;
}

bool ConsoleWantsUtf8(std::FILE*) {
    return false;
}

bool WriteUtf8ToConsole(std::FILE* file, const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file) == size;
}

#else

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// The user's locale is looked at once and the program's own is put back at once, so that
// nothing else the programs do (number formats, strerror's texts) changes with it.
bool LocaleIsUtf8() {
    static const bool utf8 = [] {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current != nullptr ? current : "C";
        bool yes = false;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            const char* codeset = nl_langinfo(CODESET);
            yes = codeset != nullptr &&
                  (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
        }
        std::setlocale(LC_CTYPE, saved.c_str());
        return yes;
    }();
    return utf8;
}

} // namespace

bool IsConsole(std::FILE* file) {
    const int fd = fileno(file);
    return fd >= 0 && isatty(fd) == 1;
}

bool ConsoleWantsUtf8(std::FILE* file) {
    return IsConsole(file) && LocaleIsUtf8();
}

bool WriteUtf8ToConsole(std::FILE* file, const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file) == size;
}

#endif
