// The worst-case benchmark: the hostile layouts of writer/HostileLayouts.cpp, each run by the
// programs as shipped, against reading the file once. A run that fails, or cuts fewer Disks A
// than the layout holds, fails the benchmark: a fast run that reads nothing proves nothing.
#include "WorstCase.h"

#include "BenchProcess.h"
#include "D88Writer.h"
#include "HostileLayouts.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "(absent)";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    double seconds = 0;
    int status = -1;
    std::string output; // standard output and error
};

// Runs `program` with `options` on `image` in a directory of its own under `dir`.
bool RunIn(const fs::path& dir, const std::string& name, const std::string& program,
           const std::vector<std::string>& options, const std::string& image, Outcome& outcome) {
    const fs::path place = dir / name;
    std::error_code error;
    fs::remove_all(place, error);
    fs::create_directory(place, error);
    const fs::path here = fs::current_path();
    fs::current_path(place);
    std::vector<std::string> words{program};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(image);
    Sample sample{};
    const bool ran = Run(words, sample, (place / "output").c_str(), &outcome.status);
    fs::current_path(here);
    outcome.seconds = sample.seconds;
    outcome.output = Contents(place / "output");
    return ran;
}

struct Program {
    const char* label;
    const char* path;
    std::vector<std::string> options;
};

// How many times `word` stands in `text`.
int Count(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

int RunWorstCase(std::uint32_t mib, const char* layoutName) {
    std::vector<d88w::HostileLayout> layouts;
    if (layoutName != nullptr) {
        d88w::HostileLayout layout{};
        if (!d88w::HostileLayoutByName(layoutName, layout)) {
            std::fprintf(stderr, "worst case: no layout %s (", layoutName);
            for (const d88w::HostileLayout known : d88w::kHostileLayouts) {
                std::fprintf(stderr, " %s", d88w::HostileLayoutName(known));
            }
            std::fprintf(stderr, " )\n");
            return 1;
        }
        layouts.push_back(layout);
    } else {
        layouts.assign(std::begin(d88w::kHostileLayouts), std::end(d88w::kHostileLayouts));
    }
    const ScratchDir dir;
    if (dir.Path().empty()) {
        return 1;
    }
    const Program programs[] = {
        {"d88cut", D88CUT_EXE_PATH, {}},
        {"d88info", D88INFO_EXE_PATH, {}},
        {"d88info --check", D88INFO_EXE_PATH, {"--check"}},
        {"d88info --files", D88INFO_EXE_PATH, {"--files"}},
    };
    bool sound = true;
    for (const d88w::HostileLayout layout : layouts) {
        const char* name = d88w::HostileLayoutName(layout);
        const std::string image = (dir.Path() / "worst.d88").string();
        const d88w::Bytes bytes = d88w::MakeHostileImage(layout, std::uint64_t{mib} << 20);
        if (bytes.empty() || !d88w::SaveFile(image, bytes)) {
            std::fprintf(stderr, "worst case: no %s image of %u MiB\n", name, mib);
            return 1;
        }
        // Reading the file once, the floor any run on it has.
        std::vector<double> reads;
        for (int i = 0; i < 5; ++i) {
            Sample sample{};
            if (!Run({"cat", image}, sample)) {
                return 1;
            }
            reads.push_back(sample.seconds);
        }
        const double floor = Median(reads);
        std::printf("%s, %u MiB: reading it once (cat) %.3f s\n", name, mib, floor);
        for (const Program& program : programs) {
            Outcome outcome;
            if (!RunIn(dir.Path(), "run", program.path, program.options, image, outcome)) {
                return 1;
            }
            // Both programs name the last file once for each Disk A they cut it from.
            const bool ok = Count(outcome.output, "MUS02") >= d88w::HostileDisksA(layout);
            sound = sound && ok;
            std::printf("  %-16s %8.3f s  %7.1f x reading it once%s\n", program.label,
                        outcome.seconds, outcome.seconds / floor,
                        ok ? "" : "  FAILED OR FOUND TOO FEW DISKS A");
            std::fflush(stdout);
        }
        std::error_code error;
        fs::remove(image, error);
    }
    return sound ? 0 : 1;
}
