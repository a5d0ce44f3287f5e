// The worst-case benchmark: the hostile layouts of writer/HostileLayouts.cpp, each run by the
// programs as shipped and by the same programs built with the reader's plain walk
// (D88IMAGE_PLAIN_WALK), which is the reference for every byte they write.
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

const char* const kCutFiles[] = {"DRIVER", "MUS00", "MUS01", "MUS02"};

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
    std::string output; // standard output and error, then every file cut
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
    for (const char* file : kCutFiles) {
        outcome.output += std::string("\n--- ") + file + "\n" + Contents(place / file);
    }
    return ran;
}

struct Program {
    const char* label;
    const char* shipped;
    const char* plain;
    std::vector<std::string> options;
};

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
        {"d88cut", D88CUT_EXE_PATH, D88CUT_PLAIN_EXE_PATH, {}},
        {"d88info", D88INFO_EXE_PATH, D88INFO_PLAIN_EXE_PATH, {}},
        {"d88info --check", D88INFO_EXE_PATH, D88INFO_PLAIN_EXE_PATH, {"--check"}},
    };
    bool same = true;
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
            Outcome fast;
            Outcome plain;
            if (!RunIn(dir.Path(), "fast", program.shipped, program.options, image, fast) ||
                !RunIn(dir.Path(), "plain", program.plain, program.options, image, plain)) {
                return 1;
            }
            const bool alike = fast.status == plain.status && fast.output == plain.output;
            same = same && alike;
            std::printf("  %-16s %8.3f s  %7.1f x reading it once  (plain walk %.1f s)%s\n",
                        program.label, fast.seconds, fast.seconds / floor, plain.seconds,
                        alike ? "" : "  RESULTS DIFFER FROM THE PLAIN WALK'S");
            std::fflush(stdout);
        }
        std::error_code error;
        fs::remove(image, error);
    }
    return same ? 0 : 1;
}
