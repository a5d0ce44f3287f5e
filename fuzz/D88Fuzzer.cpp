// libFuzzer target: every input is used as a D88 image. It drives the reader's whole interface
// with IDs, geometries, capacities and lengths taken from the input, then d88info's whole report
// (tracks and check included, rendered as text and as JSON), then runs the tool's walk on it,
// output files and all, in a scratch directory.
#include "Check.h"
#include "Cut.h"
#include "DiskSet.h"
#include "FileSystem.h"
#include "Gather.h"
#include "GatherFiles.h"
#include "ImageFile.h"
#include "JsonReport.h"
#include "Output.h"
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
    static RunSector found[kBufferSize / 128];
    for (const DiskAFile& file : kDiskAFiles) {
        std::int32_t count = 0;
        image.ReadSectors(file.track, file.c, file.h, file.r, file.n, g_readBuffer, file.length,
                          found, kBufferSize / 128, count);
        // Every sector a run says it found is the one a lookup of its own finds there.
        for (std::int32_t i = 0; i < count; ++i) {
            const d88::SectorId id = found[i].header.GetId();
            d88::SectorHeader header;
            if (!image.ReadSectorHeader(found[i].track, id.c, id.h, id.r, id.n, header) ||
                id.r != found[i].r ||
                std::memcmp(header.bytes, found[i].header.bytes, sizeof header.bytes) != 0) {
                std::abort();
            }
        }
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

// Every disk's file system, and every file's bytes: no file delivers more than its size, none
// more sectors than its disk has.
void ExerciseFileSystems(D88Image& image) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t disk = 0; disk < image.GetDiskCount(); ++disk) {
        dfs::FileSystem fs;
        if (!image.SelectDisk(disk) || !dfs::DetectFileSystem(image, fs)) {
            continue;
        }
        std::size_t sectors = 0;
        for (std::size_t i = 0; i < fs.files.size(); ++i) {
            const dfs::File& file = fs.files[i];
            sectors += file.sectors.size();
            dfs::FilePath(fs, i);
            dfs::ReadFileBytes(image, fs, file, bytes);
            if (static_cast<std::int64_t>(bytes.size()) > file.size ||
                file.size >
                    static_cast<std::int64_t>(file.sectors.size()) * fs.geometry.SectorSize()) {
                std::abort();
            }
        }
        if (sectors > static_cast<std::size_t>(fs.geometry.SectorCount())) {
            std::abort(); // a sector in two files
        }
    }
}

// d88info as its command line runs it with --tracks --check --files, both renderings.
void ExerciseInfo() {
    D88Image image;
    if (!image.Open(g_imagePath.c_str())) {
        return;
    }
    ExerciseFileSystems(image);
    ImageReport report = GatherReport(image, g_imagePath, true, true);
    GatherFileSystems(image, report);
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

    // The walk writes its files into the current directory: the scratch directory, for this
    // call only, so that libFuzzer's own files land where it was started.
    static char home[4096];
    if (getcwd(home, sizeof home) == nullptr || chdir(g_scratchDir.c_str()) != 0) {
        std::abort();
    }
    CutDiskSet(g_imagePath.c_str());
    if (chdir(home) != 0) {
        std::abort();
    }
    return 0;
}
