// The sizes of the reader's working memory, all fixed at build time. A build with
// D88IMAGE_SMALL_TABLES shrinks them so far that the tests reach every path of the block cache
// and the sweep memo (a block per header, a full table, an evicted sweep) on images of a few KiB.
#pragma once

#include <cstdint>

namespace d88work {

#ifdef D88IMAGE_SMALL_TABLES
// Not a multiple of 16, so that sector headers straddle two blocks.
constexpr std::int32_t kBlockSize = 40;
constexpr std::int32_t kBlocks = 2;
constexpr std::int32_t kSweeps = 2;
constexpr std::int32_t kLanes = 3;
// Matches this far past a walk's start are found by a plain walk instead of the memo.
constexpr std::int64_t kMaxLaneReach = 4096;
#else
// 8 KiB blocks: a whole ordinary track (16 sectors of 256 bytes and their headers) in one read.
constexpr std::int32_t kBlockSize = 8192;
constexpr std::int32_t kBlocks = 8;
// d88cut asks for sectors of five (track, C, H, N): the identification sector's and the
// files' tracks 72 to 75. Six sweeps hold them all, so none is walked twice.
constexpr std::int32_t kSweeps = 6;
// One lane for each disk the reader indexes.
constexpr std::int32_t kLanes = 64;
constexpr std::int64_t kMaxLaneReach = 0xFFFFFFFE;
#endif

} // namespace d88work
