// d88cut's run on an image, after its command line: the walk over the disks, each disk's
// identification, Disk A's extraction and CutFile, in that order (Cut.cpp).
#pragma once

#include "D88Image.h"
#include "DiskSet.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Constructed before main runs and destroyed at exit, which closes the image.
extern D88Image g_image;
// Every sector read lands here; whatever a read leaves is only valid until the next read.
extern std::uint8_t g_buffer[kBufferSize];
// The output file being written, set only inside one CutFile call.
extern std::FILE* g_outFile;

// Opens the image at `path` with g_image, or, when `path` is an archive, the D88 images it
// holds, back to back (ArchiveImages.h): both of d88cut's runs read an archive as they read an
// image. False when it cannot: with why in `archiveError` for an archive that cannot be read
// in full, else with `archiveError` empty and errno set by the image's open.
bool OpenImageOrArchive(const char* path, std::string& archiveError);

// Whether the file `name` is the image being read, or the archive it came from (a link to
// either included): a rename over it would take the name from the disks still being read.
bool IsImageBeingRead(const char* name);

// Opens the image at `path` with g_image and walks its disks in index order: each disk of the
// set is named on standard output and Disk A's files are cut into the current directory, or
// into the folder `directory` when one is given (the image's path read as given all the same);
// at a terminal (or with the extra lines asked for, ExtraLines.h) the run ends by counting the
// files written when that is not all of them. Returns the exit status: 1 when the image or the
// folder cannot be opened, 0 otherwise.
int CutDiskSet(const char* path, const char* directory = nullptr);

// Reads skip + length bytes from the sector run starting at (track, c, h, r, n) into g_buffer
// and writes the last `length` of them to the file `name` in the current directory, replacing
// any file of that name. Prints the progress line once the run's first sector was read.
//
// The file is only ever replaced whole: if the run breaks off, or the file cannot be written in
// full, an earlier file of that name stays as it was, the reason goes to standard error and the
// result is false. A name that leads to the image being read is never written. A run
// unreadable from its first sector prints nothing, but at a terminal (ExtraLines.h).
bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
             std::int32_t n, std::int32_t skip, std::int32_t length);
