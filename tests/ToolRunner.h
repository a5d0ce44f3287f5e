// Runs the built d88cut as a separate process, the way a user does, and captures what it did.
#pragma once

#include "TestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    int signal = 0;  // the signal that ended the process, or 0
    Bytes out;
    Bytes err;
    // What the emulator itself wrote on the tool's standard error, taken out of `err`: qemu-user's
    // "qemu: uncaught target signal 3 (Quit) - core dumped" when a signal that dumps core ended
    // the tool. Nothing else is ever taken out.
    std::string emulatorNote;
};

// Where the tool's standard output goes.
enum class StdoutKind {
    File,             // a file, read back into RunResult::out
    SharedWithStderr, // one file for both streams, as `>log 2>&1`: all of it in RunResult::out
    Full,             // /dev/full: every write fails with "No space left on device"
    Closed,           // descriptor 1 closed, as `>&-`
    ClosedPipe,       // a pipe nobody reads any more, as `| head -n1` after its line
};

// Which standard stream is a pseudo terminal, as for a person at a terminal; what the tool
// writes there is read back into RunResult::out or ::err, byte for byte (no line-end mapping).
// Both: the two streams on one terminal, as at an interactive shell; all of it in RunResult::out.
enum class Terminal { None, Stdout, Stderr, Both };

struct RunOptions {
    // The program to run; d88cut when empty.
    std::string exe;
    // `exe` is one of the host's own programs (a shell), started without the emulator; what it
    // starts of this build's goes through ToolCommand.
    bool hostProgram = false;
    // Argument 0 as the tool sees it; the tool's path when empty. Ignored under wine.
    std::string argv0;
    // A file-size limit in bytes for the run (RLIMIT_FSIZE, as `ulimit -f` sets it); none if
    // < 0. SIGXFSZ keeps its default action, as in a shell: the tool must ignore it itself.
    long fileSizeLimit = -1;
    StdoutKind stdoutKind = StdoutKind::File;
    // Standard input: a pipe holding these bytes (at most 64 KiB), then closed; else the file
    // at stdinPath; else /dev/null.
    std::optional<Bytes> stdinPipe;
    std::string stdinPath;
    // The files the run may have open besides standard input, output and error: every other
    // descriptor is closed and RLIMIT_NOFILE (as `ulimit -n` sets it) set to 3 more than this;
    // no limit if < 0.
    int openFiles = -1;
    // A limit in bytes on the run's address space (RLIMIT_AS, as `ulimit -v` sets it); none
    // if < 0.
    long addressSpaceLimit = -1;
    // The run's umask, when >= 0.
    int umask = -1;
    // Run as the user nobody when the tests run as root (see CanRunUnprivileged).
    bool unprivileged = false;
    // With unprivileged, as root: a group nobody is in besides its own, if >= 0.
    long extraGroup = -1;
    Terminal terminal = Terminal::None;
    // The run's locale: LANG and every LC_ variable removed, and LC_ALL set to this; the test
    // runner's own environment when empty.
    std::string locale;
    // With locale: where the locale lies when the tests made it (LOCPATH), if not empty.
    std::string localeDirectory;
};

// One run of the tool, started at construction. Every signal starts at its default action and
// unblocked, whatever the test runner's own state. Not copyable.
class ToolRun {
public:
    ToolRun(const std::vector<std::string>& args, const std::string& cwd,
            const RunOptions& options = {});
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // Sends `sig` to the process (under an emulator: to the emulator).
    void Signal(int sig) const;
    // Waits for the process, at most a minute (then kills it and fails the test), and returns
    // what it did. Only once.
    RunResult Wait();

private:
    void DrainTerminal();

    ScratchDir m_capture;
    int m_pid = -1;
    bool m_shared = false;
    Terminal m_terminal = Terminal::None;
    int m_terminalFd = -1; // the pseudo terminal's master side
    Bytes m_terminalBytes;
};

// Runs d88cut (or options.exe) with `args` in the directory `cwd` and waits for it. The tool is
// the one this build made, or the one named by D88CUT_EXE. D88CUT_EMULATOR (words separated by
// spaces) is put in front of it, and D88CUT_EMULATED_PLATFORM says what it runs the tool as:
// "windows" (a Windows build under wine) or "posix" (a Linux build for another CPU under
// qemu-user). Without D88CUT_EMULATOR, a build for another CPU puts its own qemu-user there.
RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options = {});

// The words that start one of this build's programs from a shell: the emulator's, then `exe`.
std::vector<std::string> ToolCommand(const std::string& exe);

// Whether a run with RunOptions::unprivileged is possible; if not, `why` says so.
bool CanRunUnprivileged(std::string& why);

// The emulator's name (the file name of D88CUT_EMULATOR's program: "wine", "qemu-s390x-static"),
// or empty when the tool runs natively.
std::string ToolEmulator();
// Whether the tool sees the argument 0 it is given (RunOptions::argv0): natively and under
// qemu-user, not under wine.
bool ToolGetsArgumentZero();
// Whether the tool under test is a Windows program (D88CUT_EMULATED_PLATFORM=windows): no POSIX
// permission bits, paths or signals reach it.
bool ToolIsWindowsProgram();
// Whether the tool under test ends its console lines with CR LF (D88CUT_CRLF=1).
bool ToolWritesCrLf();
// The lines joined with the tool's line end, each line ended by it.
Bytes ConsoleLines(const std::vector<std::string>& lines);

} // namespace testsupport
