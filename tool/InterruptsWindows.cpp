// Interrupts on Windows: the console's control handler (Ctrl-C, Ctrl-Break, closing the
// console), which runs on a thread of its own, so a lock stands in for blocking signals.
#include "Interrupts.h"

#include "TempFile.h"
#include "Utf16.h"

#include <atomic>
#include <csignal>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Written only while interrupts are held, read only by the handler: the name for the wide API,
// converted before the handler may need it.
wchar_t g_pendingWidePath[kTempNameSize];
volatile std::sig_atomic_t g_hasPending = 0;

// Initialised statically: CutFile may run before, or without, the handlers being installed (the
// in-process tests do), and must not wait on a lock that was never set up.
SRWLOCK g_lock = SRWLOCK_INIT;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Never left: the main thread must not create or rename another file before the process
    // ends. The file is open with delete sharing, so it can go while the main thread holds it.
    AcquireSRWLockExclusive(&g_lock);
    if (g_hasPending != 0) {
        DeleteFileW(g_pendingWidePath);
    }
    // The default handler then ends the process as the event would have.
    return FALSE;
}

} // namespace

void SetPendingTempFile(const char* path) {
    if (path == nullptr) {
        g_hasPending = 0;
        return;
    }
    const std::wstring wide = WideFromUtf8(path);
    g_pendingWidePath[wide.copy(g_pendingWidePath, kTempNameSize - 1)] = L'\0';
    // The name is complete before the handler can see the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_hasPending = 1;
}

void InstallInterruptHandlers() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void HoldInterrupts() {
    AcquireSRWLockExclusive(&g_lock);
}

void ReleaseInterrupts() {
    ReleaseSRWLockExclusive(&g_lock);
}
