// Times whole-process runs of d88cut on the three-disk sample set against `cat` of the same
// image, interleaved so that both see the same machine state, and reports the median ratio and
// d88cut's peak resident memory. Start-up dominates d88cut's cost, so this is the number that
// shows whether it pays for anything it does not use.
//
// Usage: d88cut-bench [PATH-TO-d88cut [RUNS]]
//        d88cut-bench --worst-case [MIB [LAYOUT]]
//        d88cut-bench --write-layout PATH LAYOUT   (the 64 MiB image alone, for other tests)
// D88CUT_BENCH_DIR names the scratch directory.
//
// --worst-case times d88cut and d88info on the hostile layouts (64 MiB unless told) against
// reading the file once; see WorstCase.cpp.
#include "BenchProcess.h"
#include "D88Writer.h"
#include "HostileLayouts.h"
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

namespace fs = std::filesystem;

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-layout") {
        d88w::HostileLayout layout{};
        if (!d88w::HostileLayoutByName(argv[3], layout)) {
            std::fprintf(stderr, "d88cut-bench: no layout %s\n", argv[3]);
            return 1;
        }
        return d88w::SaveFile(argv[2], d88w::MakeHostileImage(layout, std::uint64_t{64} << 20)) ? 0
                                                                                                : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--worst-case") {
        const auto mib = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 64);
        return RunWorstCase(mib, argc > 3 ? argv[3] : nullptr);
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
