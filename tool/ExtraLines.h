// The lines d88cut adds to its own messages, to say why: after the open failure, and at a
// terminal after a walk that found no disk of the set. A pipe or a file gets only what a
// program there needs.
#pragma once

// After the open-failure message, which names no file, for the image at `path` that failed to
// open with `error`: a pipe or a terminal given as the image is named with the reason in every
// case, as it opens fine and only cannot be read as an image; at a terminal any other failure
// is named too.
void SayWhyOpenFailed(const char* path, int error);

// At a terminal, after a walk of the image at `path` that recognised no disk of the set: so,
// and where to learn more. A pipe or a file gets nothing.
void SayNoSetDisk(const char* path);
