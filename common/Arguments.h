// The programs' command line on Windows: taken as UTF-16 (wmain, linked with -municode), so
// that no code page can lose or best-fit a character of a path, and handed on as UTF-8; and
// the Windows way of asking for the help.
#pragma once

#include <cstring>

// AsksForWindowsHelp(arg): whether `arg` asks for the help as Windows programs are asked, "/?",
// on Windows only. Elsewhere it is a path like any other.
#ifdef _WIN32

inline bool AsksForWindowsHelp(const char* arg) {
    return std::strcmp(arg, "/?") == 0;
}

using ProgramMain = int (*)(int argc, char** argv);

// Runs `run` with the arguments as UTF-8 (Utf16ToUtf8) and returns its status.
int RunWithUtf8Arguments(int argc, wchar_t** argv, ProgramMain run);

// The program's entry around `run`, which takes main's arguments: wmain on Windows.
#define D88CUT_PROGRAM_ENTRY(run)                                                                  \
    extern "C" int wmain(int argc, wchar_t** argv) {                                               \
        return RunWithUtf8Arguments(argc, argv, run);                                              \
    }

#else

inline bool AsksForWindowsHelp(const char*) {
    return false;
}

#define D88CUT_PROGRAM_ENTRY(run)                                                                  \
    int main(int argc, char** argv) {                                                              \
        return run(argc, argv);                                                                    \
    }

#endif
