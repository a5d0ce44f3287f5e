/*
 * Times child processes on the monotonic clock, which setting the system time does not move, and
 * takes the median of the figures callers collect.
 */
#include "BenchProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Starts the program with standard output and error sent to `output` and waits for it.
bool Run(const std::vector<std::string>& words, Sample& sample, const char* output,
         int* exitStatus) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            // _exit leaves alone the stdio buffers copied from the parent, which exit would flush
            // a second time.
            _exit(126);
        }
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; the parent sees an ordinary exit with status 127.
        _exit(127);
    }
    if (pid < 0) {
        std::perror("fork");
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sample.seconds = Now() - start;
    if (!WIFEXITED(status) || (exitStatus == nullptr && WEXITSTATUS(status) != 0)) {
        std::fprintf(stderr, "%s did not exit with status 0\n", argv[0]);
        return false;
    }
    if (exitStatus != nullptr) {
        *exitStatus = WEXITSTATUS(status);
    }
    return true;
}

// Needs at least one value. Sorts its own copy: 4, 1, 3, 2 has middle 2 and gives (2 + 3) / 2 =
// 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
