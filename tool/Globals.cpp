/*
 * Defines the reader, work buffer and output handle the tool shares.
 */
#include "Globals.h"

D88Image g_image;
std::uint8_t g_buffer[kBufferSize];
std::FILE* g_outFile = nullptr;
