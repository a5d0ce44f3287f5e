#pragma once

#include "D88Image.h"
#include "Model.h"

#include <cstdio>

// The structural check of the whole file, read through `file` (opened as the one whose disks
// `image` has indexed, and left open): the disk chain against the file's length, every disk
// header's fields, the track table and every track's sector records. Work and findings are
// bounded whatever the file holds: at most kMaxCheckedSectors records a track,
// kMaxListedFindings findings listed a disk.
// `notD88`: what JudgeImageFile found, the first finding when it is not empty.
CheckResult CheckImage(D88Image& image, std::FILE* file, const std::vector<Implausibility>& notD88);

// Puts the first disk header of the file read through `file` to the tests of D88Plausibility.h:
// the reasons why it is not a D88 image, or none.
std::vector<Implausibility> JudgeImageFile(std::FILE* file);
// "not a D88 image: REASON; REASON", the strongest three, in the words both renderings and the
// check use.
std::string NotD88Text(const std::vector<Implausibility>& reasons);

constexpr std::int32_t kMaxCheckedSectors = d88::kMaxTrackHeaders;
constexpr std::int32_t kMaxListedFindings = 100;
