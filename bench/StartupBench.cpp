// Times whole-process runs of d88cut on the three-disk sample set against `cat` of the same
// image, interleaved so that both see the same machine state, and reports the median ratio and
// d88cut's peak resident memory. Start-up dominates d88cut's cost, so this is the number that
// shows whether it pays for anything it does not use.
//
// Usage: d88cut-bench [PATH-TO-d88cut [RUNS]]
//        d88cut-bench --worst-case [MIB [PATH-TO-d88cut]]
// D88CUT_BENCH_DIR names the scratch directory.
//
// --worst-case times one run on the hostile image of WorstCase.cpp (1 MiB unless told), the
// longest run an image of that size can force on d88cut.
#include "D88Writer.h"
#include "WorstCase.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Sample {
    double seconds;
};

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Starts the program with standard output and error sent to `output` and waits for it.
bool Run(const std::vector<std::string>& words, Sample& sample, const char* output = "/dev/null") {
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
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        std::perror("fork");
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sample.seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not exit with status 0\n", argv[0]);
        return false;
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace fs = std::filesystem;

// A fresh scratch directory below D88CUT_BENCH_DIR, tmpfs or /tmp, made the current directory
// (d88cut writes its four files there) and removed with its contents on every way out.
class ScratchDir {
public:
    ScratchDir() {
        // Both programs read the image from, and d88cut writes its files into, a directory on
        // tmpfs where there is one: on a disk file system, replacing four files forces their
        // writeback and the disk's latency would drown what the two programs cost themselves.
        m_base = std::getenv("D88CUT_BENCH_DIR");
        if (m_base == nullptr) {
            m_base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        }
        std::string pattern = std::string(m_base) + "/d88cut-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            std::perror(pattern.c_str());
            return;
        }
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!m_path.empty()) {
            fs::remove_all(m_path, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& Path() const { return m_path; }
    const char* Base() const { return m_base; }

private:
    const char* m_base = nullptr;
    fs::path m_path;
};

// How often `text` occurs in the file at `path`.
int CountIn(const std::string& path, const std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return -1;
    }
    std::string content;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        content.append(chunk, got);
    }
    std::fclose(in);
    int count = 0;
    for (std::size_t at = content.find(text); at != std::string::npos;
         at = content.find(text, at + 1)) {
        ++count;
    }
    return count;
}

int WorstCase(std::uint32_t mib, const std::string& tool) {
    const ScratchDir dir;
    if (dir.Path().empty()) {
        return 1;
    }
    const std::string image = (dir.Path() / "worst.d88").string();
    const std::string output = (dir.Path() / "output").string();
    const std::uint64_t headers = WriteWorstCaseImage(image, mib);
    Sample sample{};
    if (headers == 0 || !Run({tool, image}, sample, output.c_str())) {
        std::fprintf(stderr, "worst case: no run (image of %u MiB)\n", mib);
        return 1;
    }
    // Only a run that took every disk for a Disk A and cut its four files made every lookup.
    const int recognised = CountIn(output, "Disk A");
    const std::uintmax_t expectedSizes[] = {3328, 4608, 1536, 1536};
    const char* const names[] = {"DRIVER", "MUS00", "MUS01", "MUS02"};
    bool cut = true;
    for (int i = 0; i < 4; ++i) {
        std::error_code error;
        cut = cut && fs::file_size(dir.Path() / names[i], error) == expectedSizes[i];
    }
    if (recognised != 64 || !cut) {
        std::fprintf(stderr, "worst case: d88cut recognised %d Disk A of 64%s\n", recognised,
                     cut ? "" : " and did not cut the four files");
        return 1;
    }
    std::printf("worst case: %u MiB image, 64 disks x 44 lookups, %.0f headers each on average\n",
                mib, static_cast<double>(headers) / kWorstCaseLookups);
    std::printf("worst case: %.1f s, %.0f ns per header\n", sample.seconds,
                sample.seconds * 1e9 / static_cast<double>(headers));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worst-case") {
        const auto mib = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 1);
        return WorstCase(mib, fs::absolute(argc > 3 ? argv[3] : D88CUT_EXE_PATH).string());
    }
    const std::string tool = fs::absolute(argc > 1 ? argv[1] : D88CUT_EXE_PATH).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;

    const ScratchDir dir;
    if (dir.Path().empty()) {
        return 1;
    }
    const std::string image = (dir.Path() / "set.d88").string();
    if (!d88w::SaveFile(image, d88w::WriteImage(
                                   {d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')}))) {
        std::perror(image.c_str());
        return 1;
    }

    // Peak memory, from separate runs through the small launcher (see ExecLauncher.cpp).
    long peakKiB = 0;
    Sample sample{};
    const std::string result = (dir.Path() / "maxrss").string();
    for (int i = 0; i < 20; ++i) {
        if (!Run({D88CUT_LAUNCHER_PATH, result, tool, image}, sample)) {
            return 1;
        }
        std::FILE* in = std::fopen(result.c_str(), "r");
        long kib = 0;
        if (in == nullptr || std::fscanf(in, "%ld", &kib) != 1) {
            std::fprintf(stderr, "no memory figure from %s\n", D88CUT_LAUNCHER_PATH);
            return 1;
        }
        std::fclose(in);
        peakKiB = std::max(peakKiB, kib);
    }

    std::vector<double> toolTimes;
    std::vector<double> catTimes;
    bool ok = true;
    // A few unmeasured rounds first, so the page cache and the binaries are warm.
    for (int i = -10; i < runs && ok; ++i) {
        ok = Run({tool, image}, sample);
        if (i >= 0) {
            toolTimes.push_back(sample.seconds);
        }
        ok = ok && Run({"cat", image}, sample);
        if (i >= 0) {
            catTimes.push_back(sample.seconds);
        }
    }
    if (!ok) {
        return 1;
    }

    const double toolMedian = Median(toolTimes);
    const double catMedian = Median(catTimes);
    const double ratio = toolMedian / catMedian;
    const double peakMiB = static_cast<double>(peakKiB) / 1024.0;
    std::printf("runs: %d of each, interleaved, in %s\n", runs, dir.Base());
    std::printf("d88cut median: %.1f us\n", toolMedian * 1e6);
    std::printf("cat median:    %.1f us\n", catMedian * 1e6);
    std::printf("median ratio d88cut/cat: %.3f (goal <= 1.25: %s)\n", ratio,
                ratio <= 1.25 ? "met" : "NOT met");
    std::printf("d88cut peak resident memory: %.2f MiB (goal <= 1.5 MiB: %s)\n", peakMiB,
                peakMiB <= 1.5 ? "met" : "NOT met");
    return 0;
}
