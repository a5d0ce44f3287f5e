// The temporary file an output file is written to before it is renamed over its name, and what
// a plain create of that name would have found there. Each call that can fail returns 0 or the
// failure's errno. TempFile.cpp draws the name; each platform's half holds the rest.
#pragma once

#include "ImageFile.h"

#include <cstdio>

// Room for "NAME.d88cut-" and 16 hex digits: a name of up to 100 bytes (the set's four, and
// the names --extract gives the files of a disk's file system).
constexpr int kTempNameSize = 128;

// What stands at an output file's name before it is replaced.
struct ExistingFile {
    bool keepMode = false; // a regular file whose access the new file takes over
    unsigned mode = 0;     // its permission bits
    unsigned owner = 0;    // its user and group
    unsigned group = 0;
};

// Whether `name`, itself or through a link, is the file `image` identifies (another name of it
// too, a hard link). False for a name where nothing is.
bool IsOpenFile(const char* name, const FileIdentity& image);

// Looks at `name` without opening it or following a link there: a file another program holds
// a lease on, or watches, is not disturbed by the look. Fails where a plain create would fail
// too: a directory (EISDIR), a file the process may not write (EACCES, EROFS). A link, a FIFO
// or anything else is left alone: the rename replaces it.
int InspectExistingFile(const char* name, ExistingFile& existing);

// Creates a new, empty file in the current directory, beside `name`, under a name made of
// `name` and 64 random bits, written to `tempName`, and opens it for binary writing as `file`.
// The create is exclusive: nothing already there, a planted link, FIFO or another run's file,
// is ever opened. Its permission bits are those of a plain create (0666 less the umask). A file
// that replaces a regular file `name` gets, before anything is written to it, what a plain
// create would have kept: its permission bits, its group, its extended attributes (the access
// ACL among them), its inode flags, and its owner when running as root. Where the group, owner
// or an attribute cannot be carried over, only the owner's bits are kept: the new file is never
// open to anyone the old one kept out.
int CreateTempFile(const char* name, const ExistingFile& existing, char (&tempName)[kTempNameSize],
                   std::FILE*& file);

// Removes the temporary file after a failure.
int RemoveTempFile(const char* tempName);

// Renames the temporary file over `name`, replacing an existing file or link of that name in
// one step. On failure `name` is untouched.
int ReplaceWithTempFile(const char* tempName, const char* name);

// One platform's exclusive create of the temporary file `path` for `name`, as CreateTempFile
// describes it: EEXIST where something is there already.
int CreateExclusive(const char* path, const char* name, const ExistingFile& existing,
                    std::FILE*& file);
