#pragma once

#include "D88Image.h"
#include "Model.h"

// The structural check of the whole image, read through the reader that has indexed its disks:
// the disk chain against the file's length, every disk
// header's fields, the track table and every track's sector records. Work and findings are
// bounded whatever the file holds: at most d88::kMaxTrackHeaders records a track,
// kMaxListedFindings findings listed a disk.
// `notD88`: what WhyNotD88 found, the first finding when it is not empty (a file with no disk
// header has a finding of its own).
CheckResult CheckImage(D88Image& image, const std::vector<Implausibility>& notD88);

// Why the open `image` is not a D88 image, or nothing when it is: too short to hold
// one disk header (empty, or fewer bytes than one), or a first disk header that fails the tests
// of D88Plausibility.h.
std::vector<Implausibility> WhyNotD88(D88Image& image);
// "not a D88 image: REASON; REASON", the strongest three, in the words both renderings and the
// check use.
std::string NotD88Text(const std::vector<Implausibility>& reasons);

constexpr std::int32_t kMaxListedFindings = 100;
