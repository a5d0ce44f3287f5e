// The tool's shared state: the one image reader and the work buffer every sector read lands in.
#pragma once

#include "D88Image.h"

#include <cstdint>
#include <cstdio>

// One whole disk of the layout the tool reads: 40 cylinders x 2 heads x 16 sectors x 256 bytes.
constexpr std::int32_t kBufferSize = 40 * 2 * 16 * 256;

// Constructed before main runs and destroyed at exit, which closes the image.
extern D88Image g_image;
// Whatever a read leaves here is only valid until the next read.
extern std::uint8_t g_buffer[kBufferSize];
// The output file being written, set only inside one CutFile call.
extern std::FILE* g_outFile;
