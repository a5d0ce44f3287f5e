// The lines d88cut adds to its own messages, to say why: after the open failure, and at a
// terminal for each file of Disk A not written and after a walk that found no disk of the set
// or did not write every file. A pipe or a file gets only what a program there needs, unless
// the lines are asked for (-v): then standard error gets them whatever it is.
#pragma once

#include "D88Image.h"
#include "TempFile.h"

#include <cstddef>
#include <cstdint>

// The room a report of a file not written takes (SayNotWritten): its text, the system's reason
// and an output name, which is shorter than the temporary name made of it.
constexpr std::size_t kReportSize = 256 + kTempNameSize;

// -v: whether standard error gets the lines a terminal gets, whatever it is.
void SetVerbose(bool verbose);

// The folder -C names, at `path`, cannot be opened or entered, with `error`: so, in every
// stream.
void SayOutputDirectoryFailed(const char* path, int error);

// After the open-failure message, which names no file, for the image at `path` that failed to
// open with `error`: a pipe or a terminal given as the image is named with the reason in every
// case, as it opens fine and only cannot be read as an image; at a terminal any other failure
// is named too.
void SayWhyOpenFailed(const char* path, int error);

// After the open-failure message, for the archive at `path` that cannot be read (damaged, a
// member encrypted or too large): the path and `reason`, in every stream, as the cut did not
// even start.
void SayArchiveUnreadable(const char* path, const char* reason);

// At a terminal, after a walk of the image at `path` that recognised no disk of the set: so,
// and where to learn more. A pipe or a file gets nothing.
void SayNoSetDisk(const char* path, D88Image& image);

// After a walk of the image at `path` in which a read failed with `error`, in every stream.
void SayReadFailed(const char* path, int error);

// Ends the report that the file `name` of Disk A was not written, `report` (the line without its
// end, which every stream gets): at a terminal the line goes on to say that an earlier file of
// that name stays as it was.
void SayNotWritten(const char* name, const char* report);

// At a terminal only, for the file `name` whose run cannot be read from its first sector on, at
// (track, c, h, r): so, and that an earlier file of that name stays as it was. A pipe or a file
// gets nothing, as the file gets no progress line either.
void SayFirstSectorUnread(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r);

// At a terminal only, at the end of a run that wrote `written` of the `tried` files of its
// Disks A, when that is not all of them: one line that counts them.
void SayFilesWritten(std::int32_t written, std::int32_t tried);
