#include "ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

std::string ToolPath() {
    const char* path = std::getenv("D88CUT_EXE");
    return path != nullptr && *path != '\0' ? path : D88CUT_EXE_PATH;
}

std::vector<std::string> EmulatorWords() {
    std::vector<std::string> words;
    const char* emulator = std::getenv("D88CUT_EMULATOR");
    std::istringstream in(emulator != nullptr ? emulator : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

} // namespace

bool ToolRunsEmulated() {
    return !EmulatorWords().empty();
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

RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options) {
    // The streams go to files outside the working directory, so that reading them can never
    // block the child and the directory holds only what the tool wrote.
    ScratchDir capture;
    const std::string outPath = (capture.Path() / "stdout").string();
    const std::string errPath = (capture.Path() / "stderr").string();

    // Under an emulator, argument 0 is the emulator's own; the tool sees whatever it makes of
    // the tool's path.
    const std::string exe = options.exe.empty() ? ToolPath() : options.exe;
    std::vector<std::string> words = EmulatorWords();
    const bool emulated = !words.empty();
    words.push_back(emulated || options.argv0.empty() ? exe : options.argv0);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string program = emulated ? words[0] : exe;

    RunResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0 || chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        if (options.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

} // namespace testsupport
