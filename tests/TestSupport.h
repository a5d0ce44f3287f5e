// Helpers shared by the tests: scratch directories, files as bytes, sectors and track tables of
// the writer's images, and a byte comparison that shows a hex diff on mismatch.
#pragma once

#include "D88Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

using d88w::Bytes;

// A fresh directory below the system's temporary directory, removed with everything in it when
// the object goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes `bytes` to `name` inside the directory and returns the full path.
    std::string Write(const std::string& name, const Bytes& bytes) const;
    // The names of everything in the directory, as a program run in it left them.
    std::set<std::string> Names() const;

private:
    std::filesystem::path m_path;
};

// The whole content of a file; nullopt-like empty result with `exists` false when it cannot be
// read.
Bytes ReadFileBytes(const std::filesystem::path& path, bool* exists = nullptr);

Bytes ToBytes(const std::string& text);

// The parts one after the other: bytes of several sectors, lines of several reports.
template <typename T>
std::vector<T> Concat(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> out;
    for (const std::vector<T>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The unsigned little-endian number of `size` bytes at `at`.
std::uint32_t LittleEndian(const Bytes& bytes, std::size_t at, int size);

// Entry `track` of the track table of the disk that starts `bytes` (a disk or image file).
std::uint32_t TrackOffsetIn(const Bytes& bytes, int track);

// A sector of track-implied ID (C track / 2, H track % 2) holding `size` bytes of pattern data.
d88w::Sector MakeSector(int track, int r, std::size_t size, int n = 1);

// A test-name suffix made of a case's description: letters and digits kept, the rest '_'.
std::string CaseName(const std::string& what);

// A table of cases, each a struct whose `what` says what it is, run by one parameterised test:
// CaseTable<Fixture, Case> is its suite (Fixture and the cases' parameter), NamedByWhat names
// each test of INSTANTIATE_TEST_SUITE_P after its case, and D88CUT_PRINTS_AS_WHAT(Case), beside
// the struct, has GoogleTest print a case as its `what`.
template <typename Fixture, typename Case>
class CaseTable : public Fixture, public ::testing::WithParamInterface<Case> {};

struct NamedByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.what);
    }
};

#define D88CUT_PRINTS_AS_WHAT(Case)                                                                \
    void PrintTo(const Case& c, std::ostream* os) {                                                \
        *os << c.what;                                                                             \
    }

// Passes when both are equal; otherwise shows the first differing offset and hex rows of both
// around it.
::testing::AssertionResult BytesEqual(const Bytes& expected, const Bytes& actual);

} // namespace testsupport
