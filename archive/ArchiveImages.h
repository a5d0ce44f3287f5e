// The D88 images an archive holds, as d88cut walks them: in the archive's order, back to back,
// as if they stood in one file, so that a set split into one member a disk is cut as the whole
// image is. A member is a D88 image when its first disk header passes the format's tests
// (D88Plausibility.h); the rest (a readme, a picture) are passed over.
#pragma once

#include "ArchiveReader.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads every member of the open `archive` and appends the D88 images among them to `joined`,
// which holds at most kMaxMemberBytes: an archive's images are one image in memory, bounded as
// one from a stream is. False, with why in `error`, when a member cannot be read (damaged,
// refused) or the images together pass the limit: the set could be incomplete.
bool JoinArchiveImages(ArchiveReader& archive, std::vector<std::uint8_t>& joined,
                       std::string& error);

// Whether `bytes` begin with a plausible D88 image.
bool IsD88Image(const std::vector<std::uint8_t>& bytes);
