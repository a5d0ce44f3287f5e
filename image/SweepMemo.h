// SweepMemo: the sector lookups' walks, each made once. A lookup's walk depends only on where
// its track starts and on the file, and walks that reach one header read the same headers from
// there on (only the count stop, which depends on the position in the walk, can part them). So
// a lookup that finds no walk from its start in the memo walks from the same track's start on
// every disk at once, in one pass through the file in rising position: walks that meet share a
// group from there, whose header is read once and matched once for all of them. Each walk
// records where it first meets every R of the lookup's C, H and N; later lookups of that family
// from any of those starts are answered from the record.
#pragma once

#include "BlockReader.h"
#include "WorkingSizes.h"

#include <cstdint>

// One walk's record for one family (C, H, N).
struct SweepLane {
    std::int64_t start;
    // 1 + the distance from the start of the first header with that R, 0 when the walk stopped
    // without meeting one.
    std::uint32_t first[256];
    // A header of the family lay too far past the start to be recorded; an R not recorded may
    // then lie further on, and is looked for by a plain walk.
    bool farMatch;
};

class SweepMemo {
public:
    SweepMemo() : m_sweepCount(0), m_clock(0) {}
    SweepMemo(const SweepMemo&) = delete;
    SweepMemo& operator=(const SweepMemo&) = delete;

    void Clear() { m_sweepCount = 0; }
    // The record of the walk from `start` for the family, or null.
    const SweepLane* FindLane(std::int64_t start, std::int32_t c, std::int32_t h, std::int32_t n);
    // Walks from `starts[0]` and as many of the other starts as there are lanes (`count` in all,
    // no two alike), records the family's headers, and returns the record of the first walk.
    const SweepLane* Sweep(BlockReader& reader, const std::int64_t* starts, std::int32_t count,
                           std::int32_t c, std::int32_t h, std::int32_t n);

private:
    struct Family {
        std::int32_t c;
        std::int32_t h;
        std::int32_t n;
        std::int32_t laneCount;
        std::uint32_t lastUse;
        SweepLane lanes[d88work::kLanes];
    };
    // Walks at one position. A walk's position in its own walk is the group's base plus its
    // offset; the walks are kept in rising offset, so the ones a header's count stops are found
    // by a binary search.
    struct Group {
        std::int64_t position;
        std::int64_t base;
        std::int32_t size;
        std::int64_t offsets[d88work::kLanes];
        std::uint8_t lanes[d88work::kLanes];
        std::uint64_t decided[4]; // R values every walk of the group has met
    };

    void Run(BlockReader& reader, Family& family);
    bool Step(BlockReader& reader, Family& family, Group& group);
    void Merge(Group& into, const Group& from);
    void Push(std::int32_t group);
    std::int32_t Pop();
    std::int32_t Exchange(std::int32_t group);
    void SiftDown();

    Family m_sweeps[d88work::kSweeps];
    std::int32_t m_sweepCount;
    std::uint32_t m_clock;
    Group m_groups[d88work::kLanes];
    // The groups waiting, lowest position first, each with a copy of its position.
    struct Waiting {
        std::int64_t position;
        std::int32_t group;
    };
    Waiting m_heap[d88work::kLanes];
    std::int32_t m_heapSize = 0;
};
