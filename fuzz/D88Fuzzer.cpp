// libFuzzer target: every input is used as a D88 image. It drives the reader's whole interface
// with IDs, geometries, capacities and lengths taken from the input, then d88info's whole report
// (tracks and check included, rendered as text and as JSON), compares the reader's answers with
// the plain walk's (tests/PlainWalk.h), then runs the tool's walk on it, output files and all,
// in a scratch directory. Built with D88CUT_SMALL_READER_TABLES (fuzz/run.sh with SMALL=1) the
// comparison reaches every path of the reader's blocks and sweeps on small inputs.
#include "Check.h"
#include "DiskWalk.h"
#include "Gather.h"
#include "Globals.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Output.h"
#include "PlainWalk.h"
#include "SetFacts.h"
#include "TextReport.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_scratchDir;
std::string g_imagePath;
std::uint8_t g_readBuffer[kBufferSize];
std::FILE* g_discard = nullptr; // where d88info's renderings go

// Leaves nothing behind: the image and whatever the tool wrote, under whatever name.
void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratchDir, ignored);
}

bool WriteImage(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(g_imagePath.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The lookups the tool makes on every disk: the identification sector and Disk A's files.
void ToolLookups(D88Image& image) {
    ReadIdentificationSector(image, g_readBuffer);
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (const DiskAFile& file : files) {
        image.ReadSectors(file.track, file.c, file.h, file.r, file.n, g_readBuffer,
                          file.skip + file.length);
    }
}

void InputLookups(D88Image& image, FuzzedDataProvider& input) {
    for (int k = 0; k < 3; ++k) {
        const auto track = input.ConsumeIntegralInRange<std::int32_t>(-2, 165);
        const auto c = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
        const auto h = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
        const auto r = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
        const auto n = input.ConsumeIntegralInRange<std::int32_t>(0, d88::kMaxSizeCode);
        const auto length = input.ConsumeIntegralInRange<std::int32_t>(0, kBufferSize);
        const auto capacity = input.ConsumeIntegralInRange<std::int32_t>(0, kBufferSize);
        image.ReadSectors(track, c, h, r, n, g_readBuffer, length);
        // Any ID value is allowed; only 0 to 255 can match.
        image.ReadSector(track, input.ConsumeIntegral<std::int32_t>(), h, r,
                         input.ConsumeIntegral<std::int32_t>(), g_readBuffer, capacity);
        image.ReadTrackIds(track, g_readBuffer, capacity);
    }
}

void ExerciseReader(FuzzedDataProvider& input) {
    D88Image image;
    if (!image.Open(g_imagePath.c_str())) {
        return;
    }
    const std::int32_t count = image.GetDiskCount();
    // One index below and one above the valid range, to exercise the failed selection too.
    for (std::int32_t disk = -1; disk <= count; ++disk) {
        SelectForWalk(image, disk);
        image.GetDiskName();
        image.GetMediaType();
        ToolLookups(image);
        image.SetGeometry(input.ConsumeIntegral<std::int32_t>(),
                          input.ConsumeIntegral<std::int32_t>());
        InputLookups(image, input);
    }
    image.Open(nullptr);
    ToolLookups(image);
}

// The reader's answers against the plain walk's, which has no blocks and no memo: every tool
// lookup and a few from the input on every disk, twice (the second time from the sweeps'
// records), and every track's listing with its positions.
void CompareWithPlainWalk(const std::vector<std::uint8_t>& bytes, FuzzedDataProvider& input) {
    static std::uint8_t got[kBufferSize];
    static std::uint8_t want[kBufferSize];
    static std::int64_t gotAt[kBufferSize / 4];
    static std::int64_t wantAt[kBufferSize / 4];
    D88Image image;
    if (!image.Open(g_imagePath.c_str())) {
        return;
    }
    testsupport::PlainWalk plain(bytes);
    if (image.GetDiskCount() != plain.GetDiskCount()) {
        std::abort();
    }
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t disk = 0; disk < plain.GetDiskCount(); ++disk) {
            if (image.SelectDisk(disk) != plain.SelectDisk(disk)) {
                std::abort();
            }
            const auto first = input.ConsumeIntegralInRange<std::int32_t>(0, 3);
            const auto last = input.ConsumeIntegralInRange<std::int32_t>(first, 20);
            image.SetGeometry(first, last);
            plain.SetGeometry(first, last);
            for (const DiskAFile& file : files) {
                const std::int32_t length = file.skip + file.length;
                const std::int32_t read =
                    image.ReadSectors(file.track, file.c, file.h, file.r, file.n, got, length);
                if (read != plain.ReadSectors(file.track, file.c, file.h, file.r, file.n, want,
                                              length) ||
                    std::memcmp(got, want, static_cast<std::size_t>(read)) != 0) {
                    std::abort();
                }
            }
            for (int k = 0; k < 4; ++k) {
                const auto track = input.ConsumeIntegralInRange<std::int32_t>(0, 163);
                const auto c = input.ConsumeIntegralInRange<std::int32_t>(0, 255);
                const auto h = input.ConsumeIntegralInRange<std::int32_t>(0, 255);
                const auto r = input.ConsumeIntegralInRange<std::int32_t>(0, 255);
                const auto n = input.ConsumeIntegralInRange<std::int32_t>(0, 255);
                const auto capacity = input.ConsumeIntegralInRange<std::int32_t>(0, kBufferSize);
                const std::int32_t read = image.ReadSector(track, c, h, r, n, got, capacity);
                if (read != plain.ReadSector(track, c, h, r, n, want, capacity) ||
                    std::memcmp(got, want, static_cast<std::size_t>(read)) != 0) {
                    std::abort();
                }
                SectorHeader header;
                const std::int64_t at = plain.Find(track, c, h, r, n);
                if (image.ReadSectorHeader(track, c, h, r, n, header) != (at >= 0) ||
                    (at >= 0 && std::memcmp(header.bytes, plain.Header(at), 16) != 0)) {
                    std::abort();
                }
            }
            for (std::int32_t track = 0; pass == 0 && track < d88::kTrackCount; ++track) {
                const std::int32_t capacity = 4 * 300;
                const std::int32_t listed = image.ReadTrackIds(track, got, capacity, gotAt);
                if (listed != plain.ReadTrackIds(track, want, capacity, wantAt) ||
                    std::memcmp(got, want, static_cast<std::size_t>(listed)) != 0 ||
                    std::memcmp(gotAt, wantAt,
                                sizeof gotAt[0] * static_cast<std::size_t>(listed / 4)) != 0) {
                    std::abort();
                }
            }
        }
    }
}

// d88info as its command line runs it with --tracks --check, both renderings.
void ExerciseInfo() {
    D88Image image;
    if (!image.Open(g_imagePath.c_str())) {
        return;
    }
    const ImageReport report = GatherReport(image, g_imagePath, true, true);
    Output out(g_discard);
    WriteTextReport(report, false, out);
    WriteSummaryLine(report, out);
    WriteJsonReport(report, false, out);
    if (!out.Finish()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/d88cut-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("d88cut fuzzer scratch directory");
        std::abort();
    }
    g_scratchDir = pattern;
    g_imagePath = pattern + "/image.d88";
    g_discard = std::fopen("/dev/null", "w");
    if (g_discard == nullptr) {
        std::abort();
    }
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteImage(data, size)) {
        std::abort();
    }
    FuzzedDataProvider input(data, size);
    ExerciseReader(input);
    ExerciseInfo();
    FuzzedDataProvider lookups(data, size);
    CompareWithPlainWalk(std::vector<std::uint8_t>(data, data + size), lookups);

    // The walk writes its files into the current directory: the scratch directory, for this
    // call only, so that libFuzzer's own files land where it was started.
    char name[] = "d88cut";
    std::string path = g_imagePath;
    char* argv[] = {name, path.data(), nullptr};
    static char home[4096];
    if (getcwd(home, sizeof home) == nullptr || chdir(g_scratchDir.c_str()) != 0) {
        std::abort();
    }
    RunDiskWalk(2, argv);
    if (chdir(home) != 0) {
        std::abort();
    }
    return 0;
}
