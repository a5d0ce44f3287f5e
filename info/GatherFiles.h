#pragma once

#include "D88Image.h"
#include "Model.h"

// --files: each disk's file system, as the readers of fs/ recognise it on the open `image`,
// into the report's disks (a disk at an earlier one's offset takes its answer). With the check,
// every finding of a file system's own is an anomaly of the check too.
void GatherFileSystems(D88Image& image, ImageReport& report);
