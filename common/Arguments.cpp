/*
 * Converts the wide Windows arguments to UTF-8 and runs the program on pointers into the converted
 * strings.
 */
#include "Arguments.h"

#ifdef _WIN32

#include "Utf16.h"

#include <string>
#include <vector>

int RunWithUtf8Arguments(int argc, wchar_t** argv, ProgramMain run) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        texts.push_back(Utf8FromWide(argv[i]));
    }
    // As main's argv: argc pointers, then a null one.
    std::vector<char*> pointers;
    // Taken once `texts` is complete, as the pointers hold only while its strings stay put.
    for (std::string& text : texts) {
        pointers.push_back(&text[0]);
    }
    pointers.push_back(nullptr);
    return run(argc, pointers.data());
}

#endif
