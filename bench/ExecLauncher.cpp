// Runs a program and writes its peak resident memory (KiB) into a file.
//
// Usage: d88cut-bench-exec RESULT-FILE PROGRAM [ARGS...]
//
// The kernel counts the memory a process had before its exec into the peak it reports, and a
// forked child starts with a copy of its parent's. Started from the benchmark, d88cut would be
// charged the benchmark's own memory; started from this small static program it is charged
// only its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 127;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0) {
        return 126;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    std::FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr || std::fprintf(result, "%ld\n", usage.ru_maxrss) < 0 ||
        std::fclose(result) != 0) {
        return 126;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
