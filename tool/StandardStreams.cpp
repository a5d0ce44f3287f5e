#include "StandardStreams.h"

#include "Messages.h"
#include "WinConsole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool g_outFailed = false;
int g_outError = 0;

void NoteOutResult(bool ok) {
    if (ok || g_outFailed) {
        return;
    }
    g_outFailed = true;
    g_outError = errno;
#ifdef _WIN32
    // The C runtime calls a pipe whose reader has gone "Invalid argument": it knows no errno
    // for ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED.
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_BROKEN_PIPE) {
        g_outError = EPIPE;
    }
#endif
}

} // namespace

void KeepStandardDescriptors() {
#ifndef _WIN32
    // Opened in order, each open takes the lowest free number: the one that is missing.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                close(held);
            }
        }
    }
#endif
}

void PrintOut(const char* text) {
    errno = 0;
    // A Windows console is handed the text as UTF-16, so that it reads right under any console
    // code page; redirected, the bytes are written as they are.
    static const bool console = IsConsole(stdout);
    if (console) {
        NoteOutResult(WriteConsoleShiftJis(stdout, text, std::strlen(text)));
        return;
    }
    NoteOutResult(std::fputs(text, stdout) >= 0);
}

void PrintErr(const char* text) {
    static const bool console = IsConsole(stderr);
    if (console && WriteConsoleShiftJis(stderr, text, std::strlen(text))) {
        return;
    }
    std::fputs(text, stderr);
}

void FlushOut() {
    errno = 0;
    NoteOutResult(std::fflush(stdout) == 0);
}

void ReportStandardOutputFailure() {
    FlushOut();
    errno = 0;
    NoteOutResult(std::ferror(stdout) == 0);
    if (g_outFailed && g_outError != EPIPE) {
        std::fprintf(stderr, kStdoutFailedFormat, Reason(g_outError));
    }
}
