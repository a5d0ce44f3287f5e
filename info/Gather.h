#pragma once

#include "D88Image.h"
#include "Model.h"

// Describes every disk of the open `image`: its header, and what d88cut does with it, found by
// the very functions d88cut runs (SelectForWalk, ReadIdentificationSector, SignatureDiskIndex,
// ListDiskAFiles) and the same reader calls, so the two commands cannot disagree. With
// `tracks`, every present track's sector IDs; with `checkFile` (the same file as `image`'s,
// opened with it), the structural check of the whole file. `path` is the image's as given;
// `notD88` what JudgeImageFile says of it.
ImageReport GatherReport(D88Image& image, const char* path, bool tracks,
                         std::vector<Implausibility> notD88, std::FILE* checkFile);
