#include "ToolRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

std::string ToolPath() {
    const char* path = std::getenv("D88CUT_EXE");
    return path != nullptr && *path != '\0' ? path : D88CUT_EXE_PATH;
}

// A copy of `exe` that the user nobody can run: the build tree may lie below a directory only
// its owner may enter (a checkout in a `mktemp -d` folder). One copy per program, for the
// whole test run, in a folder everybody may enter.
std::string CopyNobodyCanRun(const std::string& exe) {
    static ScratchDir folder;
    static std::map<std::string, std::string> copies;
    const auto known = copies.find(exe);
    if (known != copies.end()) {
        return known->second;
    }
    namespace fs = std::filesystem;
    const fs::path copy =
        folder.Path() / (std::to_string(copies.size()) + "-" + fs::path(exe).filename().string());
    std::error_code error;
    fs::permissions(folder.Path(), fs::perms(0755), error);
    fs::copy_file(exe, copy, fs::copy_options::overwrite_existing, error);
    fs::permissions(copy, fs::perms(0755), error);
    if (error) {
        ADD_FAILURE() << "cannot copy " << exe << " for the user nobody: " << error.message();
    }
    return copies.emplace(exe, copy.string()).first->second;
}

// The words put in front of the tool: D88CUT_EMULATOR's, else the build's own (qemu-user in a
// build for another CPU, see cmake/linux-cross.cmake), else none.
std::vector<std::string> EmulatorWords() {
    std::vector<std::string> words;
    const char* emulator = std::getenv("D88CUT_EMULATOR");
    std::istringstream in(emulator != nullptr ? emulator : D88CUT_EXE_EMULATOR);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// What D88CUT_EMULATOR runs the tool as. A run under an emulator that does not say is no run:
// a Windows program is spared the POSIX-only tests, a POSIX one must not be.
const char* EmulatedPlatform() {
    const char* platform = std::getenv("D88CUT_EMULATED_PLATFORM");
    if (platform != nullptr) {
        return platform;
    }
    // The build's own emulator runs the POSIX programs this build made.
    return std::getenv("D88CUT_EMULATOR") == nullptr ? "posix" : "";
}

bool EmulatedPlatformKnown() {
    const std::string platform = EmulatedPlatform();
    return EmulatorWords().empty() || platform == "windows" || platform == "posix";
}

bool ToolRunsUnderQemu() {
    return ToolEmulator().rfind("qemu-", 0) == 0;
}

// qemu-user writes a line of its own on the guest's standard error when a signal that dumps core
// (as SIGQUIT) ends the guest: "qemu: uncaught target signal 3 (Quit) - core dumped". Only that
// line, last and for the very signal that ended the run, is taken out.
void TakeEmulatorNote(RunResult& result) {
    if (result.signal == 0 || !ToolRunsUnderQemu()) {
        return;
    }
    const std::string head = "qemu: uncaught target signal " + std::to_string(result.signal) + " (";
    const std::string tail = ") - core dumped\n";
    const std::string err(result.err.begin(), result.err.end());
    const std::size_t start = err.rfind(head);
    if (start == std::string::npos || (start > 0 && err[start - 1] != '\n') ||
        err.size() < start + head.size() + tail.size() ||
        err.compare(err.size() - tail.size(), tail.size(), tail) != 0 ||
        err.find('\n', start) != err.size() - 1) {
        return;
    }
    result.emulatorNote = err.substr(start);
    result.err.resize(start);
}

constexpr std::size_t kPipeCapacity = 65536;
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

// In the child, between fork and exec: standard input as asked.
bool SetUpStdin(const RunOptions& options, int pipeRead) {
    if (pipeRead >= 0) {
        return dup2(pipeRead, 0) >= 0;
    }
    const char* path = options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str();
    const int in = open(path, O_RDONLY);
    return in >= 0 && dup2(in, 0) >= 0;
}

// In the child: standard output and standard error as asked.
bool SetUpOutput(const RunOptions& options, const std::string& outPath, const std::string& errPath,
                 int closedPipeWrite) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0) {
        return false;
    }
    switch (options.stdoutKind) {
    case StdoutKind::File:
    case StdoutKind::SharedWithStderr: {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0) {
            return false;
        }
        // One open file for both: the order of the writes is the order in the file.
        return options.stdoutKind == StdoutKind::File || dup2(out, 2) >= 0;
    }
    case StdoutKind::Full: {
        const int out = open("/dev/full", O_WRONLY);
        return out >= 0 && dup2(out, 1) >= 0;
    }
    case StdoutKind::Closed:
        return close(1) == 0 || errno == EBADF;
    case StdoutKind::ClosedPipe:
        return dup2(closedPipeWrite, 1) >= 0;
    }
    return false;
}

// In the child: only the standard streams left open, and at most `files` more allowed.
bool LimitOpenFiles(int files, long openMax) {
    if (close_range(3, ~0u, 0) != 0) {
        for (long fd = 3; fd < openMax; ++fd) {
            close(static_cast<int>(fd));
        }
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = static_cast<rlim_t>(3 + files);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// In the child: the state a shell leaves for a command, not the test runner's.
void ResetSignals() {
    for (const int sig :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU, SIGPIPE, SIGXFSZ}) {
        signal(sig, SIG_DFL);
    }
    // A signal that dumps core (SIGQUIT, SIGXCPU) must not leave a core file in the working
    // directory, which the tests check holds only what the tool wrote.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The environment of a run in `locale`: the test runner's, less every variable that chooses a
// locale, and LC_ALL (and LOCPATH for a locale in `directory`).
std::vector<std::string> LocaleEnvironment(const std::string& locale,
                                           const std::string& directory) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("LANG=", 0) != 0 && text.rfind("LC_", 0) != 0 &&
            text.rfind("LANGUAGE=", 0) != 0 && text.rfind("LOCPATH=", 0) != 0) {
            env.push_back(text);
        }
    }
    env.push_back("LC_ALL=" + locale);
    if (!directory.empty()) {
        env.push_back("LOCPATH=" + directory);
    }
    return env;
}

// A pseudo terminal: its master side, and its slave side opened in raw mode, so that what the
// tool writes arrives as it wrote it.
bool OpenTerminal(int& master, int& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return false;
    }
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        return false;
    }
    cfmakeraw(&mode);
    return tcsetattr(slave, TCSANOW, &mode) == 0 &&
           fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0;
}

} // namespace

std::vector<std::string> ToolCommand(const std::string& exe) {
    std::vector<std::string> words = EmulatorWords();
    words.push_back(exe);
    return words;
}

std::string ToolEmulator() {
    const std::vector<std::string> words = EmulatorWords();
    return words.empty() ? "" : std::filesystem::path(words[0]).filename().string();
}

bool ToolGetsArgumentZero() {
    return ToolEmulator().empty() || ToolRunsUnderQemu();
}

bool ToolIsWindowsProgram() {
    return std::string(EmulatedPlatform()) == "windows";
}

bool ToolWritesCrLf() {
    const char* crlf = std::getenv("D88CUT_CRLF");
    return crlf != nullptr && std::string(crlf) == "1";
}

Bytes ConsoleLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + (ToolWritesCrLf() ? "\r\n" : "\n");
    }
    return ToBytes(text);
}

bool CanRunUnprivileged(std::string& why) {
    if (geteuid() != 0) {
        return true;
    }
    if (getpwnam("nobody") == nullptr) {
        why = "running as root and there is no user nobody to drop to";
        return false;
    }
    return true;
}

ToolRun::ToolRun(const std::vector<std::string>& args, const std::string& cwd,
                 const RunOptions& options)
    : m_shared(options.stdoutKind == StdoutKind::SharedWithStderr), m_terminal(options.terminal) {
    if (!EmulatedPlatformKnown()) {
        ADD_FAILURE() << "D88CUT_EMULATOR is set: say what it runs the tool as, with "
                         "D88CUT_EMULATED_PLATFORM=windows or D88CUT_EMULATED_PLATFORM=posix";
        return;
    }
    // The streams go to files outside the working directory, so that reading them can never
    // block the child and the directory holds only what the tool wrote.
    const std::string outPath = (m_capture.Path() / "stdout").string();
    const std::string errPath = (m_capture.Path() / "stderr").string();

    const bool dropRoot = options.unprivileged && geteuid() == 0;
    std::string exe = options.exe.empty() ? ToolPath() : options.exe;
    if (dropRoot) {
        exe = CopyNobodyCanRun(exe);
    }
    std::vector<std::string> words;
    if (!options.hostProgram) {
        words = EmulatorWords();
    }
    const bool emulated = !words.empty();
    // Under an emulator, argument 0 is the emulator's own: qemu-user is told the tool's (-0);
    // under wine the tool sees whatever wine makes of its path.
    if (emulated && ToolGetsArgumentZero() && !options.argv0.empty()) {
        words.insert(words.end(), {"-0", options.argv0});
    }
    words.push_back(emulated || options.argv0.empty() ? exe : options.argv0);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string program = emulated ? words[0] : exe;
    std::vector<std::string> envWords =
        options.locale.empty() ? std::vector<std::string>{}
                               : LocaleEnvironment(options.locale, options.localeDirectory);
    std::vector<char*> envp;
    for (std::string& word : envWords) {
        envp.push_back(word.data());
    }
    envp.push_back(nullptr);
    int terminalSlave = -1;
    if (m_terminal != Terminal::None && !OpenTerminal(m_terminalFd, terminalSlave)) {
        ADD_FAILURE() << "cannot open a pseudo terminal";
        return;
    }

    // Everything that may allocate happens before fork.
    uid_t uid = 0;
    gid_t gid = 0;
    if (dropRoot) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            ADD_FAILURE() << "no user nobody";
            return;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    int stdinPipe[2] = {-1, -1};
    if (options.stdinPipe) {
        const Bytes& bytes = *options.stdinPipe;
        if (bytes.size() > kPipeCapacity || pipe(stdinPipe) != 0 ||
            write(stdinPipe[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "cannot fill a pipe with " << bytes.size() << " bytes";
            return;
        }
        close(stdinPipe[1]);
    }
    const long openMax = sysconf(_SC_OPEN_MAX);
    int outPipe[2] = {-1, -1};
    if (options.stdoutKind == StdoutKind::ClosedPipe) {
        if (pipe(outPipe) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        close(outPipe[0]);
    }

    m_pid = fork();
    if (m_pid == 0) {
        ResetSignals();
        if (!SetUpStdin(options, stdinPipe[0]) ||
            !SetUpOutput(options, outPath, errPath, outPipe[1]) || chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        if (terminalSlave >= 0 && m_terminal != Terminal::Stderr && dup2(terminalSlave, 1) < 0) {
            _exit(126);
        }
        if (terminalSlave >= 0 && m_terminal != Terminal::Stdout && dup2(terminalSlave, 2) < 0) {
            _exit(126);
        }
        if (options.umask >= 0) {
            umask(static_cast<mode_t>(options.umask));
        }
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(126);
            }
        }
        if (options.openFiles >= 0 && !LimitOpenFiles(options.openFiles, openMax)) {
            _exit(126);
        }
        const auto extraGroup = static_cast<gid_t>(options.extraGroup);
        const std::size_t groups = options.extraGroup >= 0 ? 1 : 0;
        if (dropRoot &&
            (setgroups(groups, &extraGroup) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(125);
        }
        if (options.locale.empty()) {
            execvp(program.c_str(), argv.data());
        } else {
            execvpe(program.c_str(), argv.data(), envp.data());
        }
        _exit(127);
    }
    for (const int fd : {stdinPipe[0], outPipe[1], terminalSlave}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (m_pid < 0) {
        ADD_FAILURE() << "fork failed";
    }
}

ToolRun::~ToolRun() {
    if (m_pid > 0) {
        Wait();
    }
    if (m_terminalFd >= 0) {
        close(m_terminalFd);
    }
}

// Takes what the terminal holds now: the tool must never wait for a reader.
void ToolRun::DrainTerminal() {
    if (m_terminalFd < 0) {
        return;
    }
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = read(m_terminalFd, chunk, sizeof chunk);
        if (got <= 0) {
            return; // EAGAIN while the tool runs, EIO once it has gone
        }
        m_terminalBytes.insert(m_terminalBytes.end(), chunk, chunk + got);
    }
}

void ToolRun::Signal(int sig) const {
    if (m_pid > 0) {
        kill(m_pid, sig);
    }
}

RunResult ToolRun::Wait() {
    RunResult result;
    if (m_pid <= 0) {
        return result;
    }
    // Polled, so that a run that hangs (on a FIFO, say) fails its test instead of the suite.
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
    auto pause = std::chrono::microseconds(20);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        DrainTerminal();
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            ADD_FAILURE() << "the run did not end within a minute and was killed";
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, decltype(pause)(2000));
    }
    m_pid = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadFileBytes(m_capture.Path() / "stdout");
    if (!m_shared) {
        result.err = ReadFileBytes(m_capture.Path() / "stderr");
        TakeEmulatorNote(result);
    }
    DrainTerminal();
    if (m_terminal == Terminal::Stdout || m_terminal == Terminal::Both) {
        result.out = m_terminalBytes;
    } else if (m_terminal == Terminal::Stderr) {
        result.err = m_terminalBytes;
    }
    return result;
}

RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options) {
    return ToolRun(args, cwd, options).Wait();
}

} // namespace testsupport
