#pragma once

#include "D88Image.h"
#include "Model.h"

#include <cstdio>

// The structural check of the whole file, read through `file` (opened as the one whose disks
// `image` has indexed, and left open): the disk chain against the file's length, every disk
// header's fields, the track table and every track's sector records. Work and findings are
// bounded whatever the file holds: at most kMaxCheckedSectors records a track,
// kMaxListedFindings findings listed a disk.
CheckResult CheckImage(D88Image& image, std::FILE* file);

constexpr std::int32_t kMaxCheckedSectors = 256;
constexpr std::int32_t kMaxListedFindings = 100;
