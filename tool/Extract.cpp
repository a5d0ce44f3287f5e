// d88cut --extract: every file of every disk's recognised file system (or the ones named), each
// under a name made safe on the host, in DIR when one disk holds a file system and in
// DIR/disk0, DIR/disk1, ... (by disk index) when several do; a file system's folders become
// folders. Each file is written as the set's four are (WriteFile.h), relative to its folder
// (Folder.h), with the date its system stores as its time.
#include "Extract.h"

#include "Cut.h"
#include "Escape.h"
#include "FileSystem.h"
#include "Folder.h"
#include "Output.h"
#include "Reason.h"
#include "TempFile.h"
#include "Utf8.h"
#include "WriteFile.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

// A name's bytes at most: with "~NNN" and the temporary file's suffix it still fits the room
// d88cut keeps for a name (kTempNameSize).
constexpr std::size_t kMaxNameBytes = 96;

constexpr char kExtractUsage[] = "Usage: d88cut --extract [-C DIR] IMAGE [NAME...]\n";

bool IsReservedOnWindows(const std::string& name) {
    // Windows reads the name before its first dot, trailing spaces dropped, as the device.
    std::string base = name.substr(0, name.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& ch : base) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

// A decoded name (UTF-8) as a name the host takes for a file in the folder, and no other: no
// separator, no control byte, none of the characters Windows refuses, no trailing dot or space
// (Windows drops them), never "." or "..", not a device name Windows reserves.
std::string SafeName(const std::string& name) {
    std::string safe;
    for (const char ch : name) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        const bool refused =
            byte < 0x20 || byte == 0x7F || std::strchr("/\\<>:\"|?*", ch) != nullptr;
        safe += refused ? '_' : ch;
    }
    if (safe.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a character
        }
        safe.resize(cut);
    }
    for (std::size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i) {
        safe[i - 1] = '_';
    }
    if (safe.empty()) {
        safe = "_";
    }
    return IsReservedOnWindows(safe) ? "_" + safe : safe;
}

// Case folded as the case-insensitive file systems (Windows', macOS's) compare the cased
// letters a decoded name can hold: ASCII, and Shift_JIS's full-width Latin, Greek, Cyrillic and
// Roman numerals.
std::string Folded(const std::string& name) {
    struct Range {
        std::uint32_t first, last, toLower;
    };
    static const Range kUpper[] = {{'A', 'Z', 0x20},       {0x0391, 0x03A9, 0x20},
                                   {0x0401, 0x0401, 0x50}, {0x0410, 0x042F, 0x20},
                                   {0x2160, 0x216F, 0x10}, {0xFF21, 0xFF3A, 0x20}};
    std::string folded;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence sequence = DecodeUtf8(p + at, name.size() - at);
        if (sequence.length == 0) {
            folded += name[at++];
            continue;
        }
        std::uint32_t point = sequence.point;
        for (const Range& range : kUpper) {
            if (point >= range.first && point <= range.last) {
                point += range.toLower;
                break;
            }
        }
        AppendUtf8(static_cast<std::int32_t>(point), folded);
        at += sequence.length;
    }
    return folded;
}

// Every entry's safe name, two in one folder never alike (NAME~1.EXT for the second).
std::vector<std::string> SafeNames(const dfs::FileSystem& fs) {
    std::vector<std::string> names;
    std::set<std::pair<std::int32_t, std::string>> taken;
    for (const dfs::File& file : fs.files) {
        const std::string safe = SafeName(file.name);
        std::string name = safe;
        const std::size_t dot = safe.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? safe : safe.substr(0, dot);
        const std::string ext = stem.size() == safe.size() ? "" : safe.substr(dot);
        for (int k = 1; !taken.insert({file.parent, Folded(name)}).second; ++k) {
            name = stem + "~" + std::to_string(k) + ext;
        }
        names.push_back(name);
    }
    return names;
}

struct Run {
    const char* image = nullptr;
    const char* dir = ".";
    std::vector<std::string> wanted;
    std::vector<bool> found;
    int status = 0;
};

void SayNotWrittenFile(const std::string& path, const char* reason, Run& run) {
    StandardOutput().Flush();
    StandardError().Printf("d88cut: not written: %s: %s\n",
                           EscapeText(path, TextKind::System).c_str(), reason);
    run.status = 1;
}

// Whether the file was asked for: by its name or its path, or no name was given.
bool Wanted(const dfs::FileSystem& fs, std::size_t index, Run& run) {
    if (run.wanted.empty()) {
        return true;
    }
    bool wanted = false;
    const std::string path = dfs::FilePath(fs, index);
    for (std::size_t i = 0; i < run.wanted.size(); ++i) {
        if (run.wanted[i] == fs.files[index].name || run.wanted[i] == path) {
            run.found[i] = true;
            wanted = true;
        }
    }
    return wanted;
}

bool TimeOf(const dfs::Date& date, std::int64_t& time) {
    if (!date.present) {
        return false;
    }
    // The machines kept local time: the file's time is that time here.
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    tm.tm_isdst = -1;
    const std::time_t made = std::mktime(&tm);
    if (made == static_cast<std::time_t>(-1)) {
        return false;
    }
    time = static_cast<std::int64_t>(made);
    return true;
}

// Enters the folders the file at `index` is in, from the disk's folder down; its path as
// written, from DIR, in `shown`.
int EnterFoldersOf(const dfs::FileSystem& fs, std::size_t index,
                   const std::vector<std::string>& names, const std::string& diskFolder,
                   std::string& shown) {
    std::vector<std::size_t> chain;
    for (std::int32_t up = fs.files[index].parent; up >= 0 && static_cast<std::size_t>(up) < index;
         up = fs.files[static_cast<std::size_t>(up)].parent) {
        chain.insert(chain.begin(), static_cast<std::size_t>(up));
    }
    int error = ReturnToTop();
    shown = diskFolder.empty() ? "" : diskFolder + "/";
    if (error == 0 && !diskFolder.empty()) {
        error = EnterFolder(diskFolder.c_str());
    }
    for (const std::size_t folder : chain) {
        shown += names[folder] + "/";
        if (error == 0) {
            error = EnterFolder(names[folder].c_str());
        }
    }
    shown += names[index];
    return error;
}

void ExtractFile(const dfs::FileSystem& fs, std::size_t index,
                 const std::vector<std::string>& names, const std::string& diskFolder, Run& run) {
    const dfs::File& file = fs.files[index];
    std::string shown;
    int error = EnterFoldersOf(fs, index, names, diskFolder, shown);
    if (error != 0) {
        SayNotWrittenFile(shown, Reason(error), run);
        return;
    }
    if (file.type == dfs::Type::Folder) {
        error = EnterFolder(names[index].c_str());
        if (error != 0) {
            SayNotWrittenFile(shown, Reason(error), run);
        } else if (file.damaged) {
            // Its chain broken or nested too deep: the files it holds are not all listed.
            StandardOutput().Flush();
            StandardError().Printf("d88cut: %s: its entries are not all listed (d88info --check "
                                   "--files says why)\n",
                                   EscapeText(shown, TextKind::System).c_str());
            run.status = 1;
        }
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!dfs::ReadFileBytes(g_image, fs, file, bytes)) {
        SayNotWrittenFile(shown, "a sector of it cannot be read", run);
        return;
    }
    const std::string& name = names[index];
    if (IsImageBeingRead(name.c_str())) {
        SayNotWrittenFile(shown, "that name is the image being read", run);
        return;
    }
    StandardOutput().Printf("extracting %s\n", EscapeText(shown, TextKind::System).c_str());
    std::int64_t time = 0;
    const bool timed = TimeOf(file.date, time);
    WriteStep failed = WriteStep::Create;
    error =
        WriteReplacing(name.c_str(), bytes.data(), bytes.size(), timed ? &time : nullptr, failed);
    if (error != 0) {
        SayNotWrittenFile(shown, Reason(error), run);
        return;
    }
    if (file.damaged) {
        // Its own clusters only, as far as its chain is sound: what the check says is wrong.
        StandardOutput().Flush();
        StandardError().Printf("d88cut: %s: written in part: its chain or size is damaged (d88info "
                               "--check --files says how)\n",
                               EscapeText(shown, TextKind::System).c_str());
        run.status = 1;
    }
}

bool ParseExtract(int argc, char** argv, Run& run) {
    static const option kOptions[] = {{"extract", no_argument, nullptr, 'x'},
                                      {"directory", required_argument, nullptr, 'C'},
                                      {nullptr, 0, nullptr, 0}};
    opterr = 0;
    optind = 1;
    for (int option; (option = getopt_long(argc, argv, "C:", kOptions, nullptr)) != -1;) {
        if (option == 'C') {
            run.dir = optarg;
        } else if (option != 'x') {
            StandardError().Printf("d88cut: unrecognized option %s\n",
                                   QuotePath(argv[optind - 1]).c_str());
            return false;
        }
    }
    if (optind >= argc) {
        return false;
    }
    run.image = argv[optind];
    for (int i = optind + 1; i < argc; ++i) {
        run.wanted.emplace_back(argv[i]);
    }
    run.found.assign(run.wanted.size(), false);
    return true;
}

} // namespace

bool AsksForExtract(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--extract") == 0) {
            return true;
        }
    }
    return false;
}

int RunExtract(int argc, char** argv) {
    Run run;
    if (!ParseExtract(argc, argv, run)) {
        StandardError().Put(kExtractUsage);
        return 1;
    }
    std::string archiveError;
    if (!OpenImageOrArchive(run.image, archiveError)) {
        const int error = errno;
        if (!archiveError.empty()) {
            StandardError().Printf("d88cut: cannot read %s: %s\n", QuotePath(run.image).c_str(),
                                   archiveError.c_str());
        } else {
            StandardError().Printf("d88cut: cannot open %s: %s\n", QuotePath(run.image).c_str(),
                                   Reason(error));
        }
        return 1;
    }
    // Each disk's file system; a disk at an earlier one's offset is that disk again.
    std::vector<std::pair<std::int32_t, dfs::FileSystem>> systems;
    std::vector<std::int32_t> offsets;
    for (std::int32_t disk = 0; disk < g_image.GetDiskCount(); ++disk) {
        dfs::FileSystem fs;
        if (!g_image.SelectDisk(disk)) {
            continue;
        }
        bool again = false;
        for (const std::int32_t offset : offsets) {
            again = again || offset == g_image.GetDiskOffset();
        }
        offsets.push_back(g_image.GetDiskOffset());
        if (!again && dfs::DetectFileSystem(g_image, fs)) {
            systems.emplace_back(disk, std::move(fs));
        }
    }
    if (systems.empty()) {
        StandardError().Printf("d88cut: %s: no disk holds a file system d88cut reads\n",
                               QuotePath(run.image).c_str());
        return 1;
    }
    const int error = EnterTop(run.dir);
    if (error != 0) {
        StandardError().Printf("d88cut: cannot enter %s: %s\n", QuotePath(run.dir).c_str(),
                               Reason(error));
        return 1;
    }
    for (const auto& [disk, fs] : systems) {
        const std::string folder = systems.size() > 1 ? "disk" + std::to_string(disk) : "";
        if (!fs.sound) {
            StandardError().Printf("d88cut: disk %d: %s: %s\n", disk, dfs::KindTitle(fs.kind),
                                   fs.findings.empty() ? "" : fs.findings.front().text.c_str());
            run.status = 1;
            continue;
        }
        g_image.SelectDisk(disk);
        const std::vector<std::string> names = SafeNames(fs);
        // A folder asked for brings everything in it.
        std::vector<bool> chosen(fs.files.size(), false);
        for (std::size_t i = 0; i < fs.files.size(); ++i) {
            const std::int32_t parent = fs.files[i].parent;
            const bool inChosen = parent >= 0 && static_cast<std::size_t>(parent) < i &&
                                  chosen[static_cast<std::size_t>(parent)];
            chosen[i] = Wanted(fs, i, run) || inChosen;
            if (chosen[i]) {
                ExtractFile(fs, i, names, folder, run);
            }
        }
        if (!fs.complete && run.wanted.empty()) {
            StandardOutput().Flush();
            StandardError().Printf("d88cut: disk %d: %s: the entries of a directory are not all "
                                   "listed (d88info --check --files says why)\n",
                                   disk, dfs::KindTitle(fs.kind));
            run.status = 1;
        }
    }
    for (std::size_t i = 0; i < run.wanted.size(); ++i) {
        if (!run.found[i]) {
            StandardError().Printf("d88cut: %s: no such file on the disks\n",
                                   QuotePath(run.wanted[i]).c_str());
            run.status = 1;
        }
    }
    return run.status;
}
