// Interrupts on POSIX systems: every signal that would end the process is handled, and blocked
// while a temporary file is created or renamed.
#include "Interrupts.h"

#include "TempFile.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// Written only while interrupts are held, read only by the handler.
char g_pendingPath[kTempNameSize];
volatile std::sig_atomic_t g_hasPending = 0;

} // namespace

void SetPendingTempFile(const char* path) {
    if (path == nullptr) {
        g_hasPending = 0;
        return;
    }
    std::strncpy(g_pendingPath, path, sizeof g_pendingPath - 1);
    g_pendingPath[sizeof g_pendingPath - 1] = '\0';
    // The name is complete before the handler can see the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_hasPending = 1;
}

namespace {

// Every signal whose default action ends the process, but for SIGKILL and SIGSTOP, which no
// program can catch, and SIGPIPE and SIGXFSZ, which the tool ignores. Not only Ctrl-C and
// Ctrl-\, kill, a closed terminal and a CPU-time limit (`ulimit -t`): a UPS daemon or init sends
// SIGPWR, supervisors use the user and real-time signals, abort() raises SIGABRT, a seccomp
// filter SIGSYS; whatever ends the run takes its temporary file with it.
// clang-format off
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGIO, // ignored by default on the BSDs and macOS
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
// clang-format on
sigset_t g_maskBefore;

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndingSignals) {
        sigaddset(&set, sig);
    }
#ifdef SIGRTMIN
    // Known only at run time: the C library keeps the first few for itself.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        sigaddset(&set, sig);
    }
#endif
    return set;
}

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void OnEndingSignal(int sig) {
    if (g_hasPending != 0) {
        unlink(g_pendingPath);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    // Blocked while this handler runs; delivered, with the default action, when it returns.
    raise(sig);
}

} // namespace

void InstallInterruptHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const sigset_t ending = EndingSignals();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_mask = ending;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&ending, sig) != 1) {
            continue;
        }
        // Only a signal at its default action: one ignored when the tool started (nohup, a
        // background job) stays ignored, and one a runtime already handles (a sanitizer's
        // report of a fault) stays with it.
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

void HoldInterrupts() {
    const sigset_t set = EndingSignals();
    sigprocmask(SIG_BLOCK, &set, &g_maskBefore);
}

void ReleaseInterrupts() {
    // The mask as it was: signals the tool was started with blocked stay blocked.
    sigprocmask(SIG_SETMASK, &g_maskBefore, nullptr);
}
