#pragma once

#include "D88Image.h"
#include "Model.h"

// Describes every disk of the open `image`: its header, and what d88cut does with it, found by
// the very functions d88cut runs (SelectForWalk, ReadIdentificationSector, SignatureDiskIndex),
// its table of Disk A's files (kDiskAFiles) and the same reader calls, so the two commands
// cannot disagree. With
// `tracks`, every present track's sector IDs; with `check`, the structural check of the whole
// file. Whether the file is a D88 image, and the check, read the reader's own open file: one
// file, whatever the path names by now. `path` is the image's as given.
ImageReport GatherReport(D88Image& image, const std::string& path, bool tracks, bool check);
