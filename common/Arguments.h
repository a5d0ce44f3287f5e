// The programs' command line on Windows: taken as UTF-16 (wmain, linked with -municode), so
// that no code page can lose or best-fit a character of a path, and handed on as UTF-8.
#pragma once

#ifdef _WIN32

using ProgramMain = int (*)(int argc, char** argv);

// Runs `run` with the arguments as UTF-8 (Utf16ToUtf8) and returns its status.
int RunWithUtf8Arguments(int argc, wchar_t** argv, ProgramMain run);

// The program's entry around `run`, which takes main's arguments: wmain on Windows.
#define D88CUT_PROGRAM_ENTRY(run)                                                                  \
    extern "C" int wmain(int argc, wchar_t** argv) {                                               \
        return RunWithUtf8Arguments(argc, argv, run);                                              \
    }

#else

#define D88CUT_PROGRAM_ENTRY(run)                                                                  \
    int main(int argc, char** argv) {                                                              \
        return run(argc, argv);                                                                    \
    }

#endif
