#include "SweepMemo.h"

#include "D88Format.h"

#include <algorithm>
#include <iterator>
#include <utility>

static_assert(d88work::kLanes <= 256, "lane numbers are kept in a byte");

const SweepLane* SweepMemo::FindLane(std::int64_t start, std::int32_t c, std::int32_t h,
                                     std::int32_t n) {
    for (std::int32_t i = 0; i < m_sweepCount; ++i) {
        Family& family = m_sweeps[i];
        if (family.c != c || family.h != h || family.n != n) {
            continue;
        }
        for (std::int32_t lane = 0; lane < family.laneCount; ++lane) {
            if (family.lanes[lane].start == start) {
                family.lastUse = ++m_clock;
                return &family.lanes[lane];
            }
        }
    }
    return nullptr;
}

const SweepLane* SweepMemo::Sweep(BlockReader& reader, const std::int64_t* starts,
                                  std::int32_t count, std::int32_t c, std::int32_t h,
                                  std::int32_t n) {
    // A free slot, else the one used longest ago.
    std::int32_t slot = m_sweepCount;
    if (m_sweepCount < d88work::kSweeps) {
        ++m_sweepCount;
    } else {
        slot = 0;
        for (std::int32_t i = 1; i < m_sweepCount; ++i) {
            if (m_sweeps[i].lastUse < m_sweeps[slot].lastUse) {
                slot = i;
            }
        }
    }
    Family& family = m_sweeps[slot];
    family.c = c;
    family.h = h;
    family.n = n;
    family.lastUse = ++m_clock;
    family.laneCount = std::min(count, d88work::kLanes);
    for (std::int32_t i = 0; i < family.laneCount; ++i) {
        SweepLane& lane = family.lanes[i];
        lane.start = starts[i];
        std::fill(std::begin(lane.first), std::end(lane.first), 0u);
        lane.farMatch = false;
    }
    Run(reader, family);
    return &family.lanes[0];
}

void SweepMemo::Run(BlockReader& reader, Family& family) {
    m_heapSize = 0;
    for (std::int32_t i = 0; i < family.laneCount; ++i) {
        Group& group = m_groups[i];
        group.position = family.lanes[i].start;
        group.base = 0;
        group.size = 1;
        group.lanes[0] = static_cast<std::uint8_t>(i);
        group.offsets[0] = 0;
        std::fill(std::begin(group.decided), std::end(group.decided), 0u);
        Push(i);
    }
    // Positions only rise along a walk, so taking the lowest group each time passes through the
    // file once, and groups that arrive at one header meet there.
    while (m_heapSize > 0) {
        std::int32_t index = Pop();
        for (;;) {
            Group& group = m_groups[index];
            while (m_heapSize > 0 && m_heap[0].position == group.position) {
                Merge(group, m_groups[Pop()]);
            }
            bool going = true;
            while ((going = Step(reader, family, group)) &&
                   (m_heapSize == 0 || group.position < m_heap[0].position)) {
            }
            if (!going) {
                break; // its walks ended
            }
            // It has reached the lowest group waiting: that one goes next, this one waits.
            index = Exchange(index);
        }
    }
}

// Reads the group's header and applies the lookup's rule to every walk of the group: the end of
// the file or a count of 0 ends them all, a header of the family is recorded, and a count equal
// to a walk's position plus one ends that walk. False when no walk of the group goes on.
bool SweepMemo::Step(BlockReader& reader, Family& family, Group& group) {
    SectorHeader header;
    if (!reader.Read(group.position, header.bytes, d88::kSectorHeaderSize)) {
        return false;
    }
    const std::int32_t count = header.GetSectorCount();
    if (count == 0) {
        return false;
    }
    const SectorId id = header.GetId();
    if (id.c == family.c && id.h == family.h && id.n == family.n) {
        const auto r = static_cast<std::size_t>(id.r);
        const std::uint64_t bit = std::uint64_t{1} << (r % 64);
        if ((group.decided[r / 64] & bit) == 0) {
            group.decided[r / 64] |= bit;
            for (std::int32_t i = 0; i < group.size; ++i) {
                SweepLane& lane = family.lanes[group.lanes[i]];
                const std::int64_t distance = group.position - lane.start;
                if (lane.first[r] != 0) {
                    continue;
                }
                if (distance < d88work::kMaxLaneReach) {
                    lane.first[r] = static_cast<std::uint32_t>(distance + 1);
                } else {
                    lane.farMatch = true;
                }
            }
        }
    }
    // The walks this count stops: those at position count - 1, whose offset is that less the
    // group's base.
    const std::int64_t stopped = std::int64_t{count} - 1 - group.base;
    if (stopped >= group.offsets[0] && stopped <= group.offsets[group.size - 1]) {
        std::int64_t* end = group.offsets + group.size;
        std::int64_t* from = std::lower_bound(group.offsets, end, stopped);
        std::int64_t* to = std::upper_bound(from, end, stopped);
        if (from != to) {
            const auto first = from - group.offsets;
            const auto last = to - group.offsets;
            std::copy(to, end, from);
            std::copy(group.lanes + last, group.lanes + group.size, group.lanes + first);
            group.size -= static_cast<std::int32_t>(last - first);
        }
    }
    if (group.size == 0) {
        return false;
    }
    group.position += d88::kSectorHeaderSize + header.GetDataSize();
    ++group.base;
    return true;
}

void SweepMemo::Merge(Group& into, const Group& from) {
    // Both lists in rising offset, `from`'s moved onto `into`'s base.
    const std::int64_t shift = from.base - into.base;
    std::int64_t offsets[d88work::kLanes];
    std::uint8_t lanes[d88work::kLanes];
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t size = 0;
    while (a < into.size || b < from.size) {
        if (b == from.size || (a < into.size && into.offsets[a] <= from.offsets[b] + shift)) {
            offsets[size] = into.offsets[a];
            lanes[size++] = into.lanes[a++];
        } else {
            offsets[size] = from.offsets[b] + shift;
            lanes[size++] = from.lanes[b++];
        }
    }
    std::copy(offsets, offsets + size, into.offsets);
    std::copy(lanes, lanes + size, into.lanes);
    into.size = size;
    for (int i = 0; i < 4; ++i) {
        into.decided[i] &= from.decided[i];
    }
}

void SweepMemo::Push(std::int32_t group) {
    std::int32_t at = m_heapSize++;
    m_heap[at] = Waiting{m_groups[group].position, group};
    while (at > 0) {
        const std::int32_t parent = (at - 1) / 2;
        if (m_heap[parent].position <= m_heap[at].position) {
            break;
        }
        std::swap(m_heap[parent], m_heap[at]);
        at = parent;
    }
}

std::int32_t SweepMemo::Pop() {
    const std::int32_t top = m_heap[0].group;
    m_heap[0] = m_heap[--m_heapSize];
    SiftDown();
    return top;
}

// Puts `group` in the lowest one's place and returns the lowest one: a pop and a push in one.
std::int32_t SweepMemo::Exchange(std::int32_t group) {
    const std::int32_t top = m_heap[0].group;
    m_heap[0] = Waiting{m_groups[group].position, group};
    SiftDown();
    return top;
}

void SweepMemo::SiftDown() {
    std::int32_t at = 0;
    for (;;) {
        const std::int32_t left = 2 * at + 1;
        const std::int32_t right = left + 1;
        std::int32_t least = at;
        if (left < m_heapSize && m_heap[left].position < m_heap[least].position) {
            least = left;
        }
        if (right < m_heapSize && m_heap[right].position < m_heap[least].position) {
            least = right;
        }
        if (least == at) {
            return;
        }
        std::swap(m_heap[at], m_heap[least]);
        at = least;
    }
}
