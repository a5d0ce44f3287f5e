/*
 * Lists and names folder entries by full path, never touching the current folder. EnterFolder
 * stores a folder's extended path in its WalkPlace; the path of each entry below is that text plus
 * the entry's name. A place must therefore be filled by EnterFolder before EntryKindOf or
 * EntryOpenPath gets it. Failures come back as errno values, 0 for success.
 */
#include "Walk.h"

#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char kFolderSeparator = '\\';

namespace {

// `path` as the wide API takes any name as it is: full, with \\?\ in front (\\?\UNC\ for a
// share), "." and ".." resolved here as the system no longer does.
std::string ExtendedPath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path.c_str());
    if (wide.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    std::error_code error;
    fs::path full = fs::absolute(fs::path(wide), error);
    if (error) {
        full = fs::path(wide);
    }
    std::wstring text = full.lexically_normal().make_preferred().wstring();
    while (text.size() > 3 && text.back() == L'\\') {
        text.pop_back();
    }
    // A share's two leading backslashes are replaced: \\srv\share\x becomes \\?\UNC\srv\share\x.
    if (text.rfind(L"\\\\", 0) == 0) {
        text = L"\\\\?\\UNC\\" + text.substr(2);
    } else {
        text = L"\\\\?\\" + text;
    }
    return Utf8FromWide(text.c_str());
}

std::string Join(const WalkPlace& place, const std::string& name) {
    return place.place + (place.place.back() == '\\' ? "" : "\\") + name;
}

// A system error with no generic counterpart has no errno value, so it becomes EIO.
int ErrnoOf(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : EIO;
}

} // namespace

int EnterFolder(const std::string& name, bool top, const WalkPlace& from, WalkPlace& place,
                std::vector<std::string>& names) {
    place = WalkPlace{};
    place.top = top;
    place.place = top ? ExtendedPath(name) : Join(from, name);
    std::error_code error;
    const fs::path folder(WideFromUtf8(place.place.c_str()));
    // ReportGiven takes ENOTDIR as the sign to read the path as an image.
    if (top && !fs::is_directory(fs::status(folder, error))) {
        return error ? ErrnoOf(error) : ENOTDIR;
    }
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(Utf8FromWide(entry->path().filename().c_str()));
    }
    std::sort(names.begin(), names.end());
    return error ? ErrnoOf(error) : 0;
}

// Entering changed no state of the process, so there is nothing to go back from.
int LeaveFolder(const WalkPlace&) {
    return 0;
}

int EntryKindOf(const WalkPlace& place, const std::string& name, EntryKind& kind) {
    std::error_code error;
    // symlink_status looks at the link itself, where status would give its target's kind and links
    // would be walked.
    const fs::file_status status =
        fs::symlink_status(fs::path(WideFromUtf8(Join(place, name).c_str())), error);
    if (error) {
        return ErrnoOf(error);
    }
    kind = fs::is_symlink(status)        ? EntryKind::Link
           : fs::is_directory(status)    ? EntryKind::Folder
           : fs::is_regular_file(status) ? EntryKind::File
                                         : EntryKind::Other;
    return 0;
}

std::string EntryOpenPath(const WalkPlace& place, const std::string& name) {
    return Join(place, name);
}
