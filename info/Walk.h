// The folder walk of d88info -r, one folder at a time: a folder is listed and entered, each of
// its entries is looked at where the walk found it, and the walk goes back up. Nothing is
// reached by a path the system must resolve whole, so no depth is out of reach: on POSIX the
// walk stands in each folder in turn (fdopendir, fchdir) and an entry is opened by its name;
// on Windows an entry is opened by its full path in the form that takes every name as it is
// (\\?\C:\...), so that `aux.d88`, `CON.d88` or `trail.` open as the files the listing holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EntryKind { File, Folder, Link, Other };

// Where the walk stands, and how it goes back up from there.
struct WalkPlace {
    bool top = false;  // entered by a path given on the command line
    std::string place; // Windows: the folder's full path, \\?\ form, UTF-8
    std::uint64_t parentDevice = 0, parentInode = 0; // POSIX: the folder the walk came from
};

// Enters the folder `name`: a path as given on the command line (`top`, a link followed as the
// user named it), else an entry of the folder the walk stands in (never through a link). Lists
// its names (sorted, byte order) into `names` and stands the walk in it. 0, or the errno of
// what failed, with the walk where it was.
int EnterFolder(const std::string& name, bool top, const WalkPlace& from, WalkPlace& place,
                std::vector<std::string>& names);

// Back to the folder the walk stood in before `place` was entered. 0 or the errno.
int LeaveFolder(const WalkPlace& place);

// What the entry `name` of the folder `place` is, a link not followed. 0 or the errno.
int EntryKindOf(const WalkPlace& place, const std::string& name, EntryKind& kind);

// The path by which the reader opens the entry `name` of the folder `place`.
std::string EntryOpenPath(const WalkPlace& place, const std::string& name);

// The separator that joins a folder's path and a name in what the walk shows: `\` on Windows.
extern const char kFolderSeparator;
