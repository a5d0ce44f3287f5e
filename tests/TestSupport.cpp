/*
 * Gives tests a scratch directory that lives as long as its object, plus ways to build, read back
 * and compare byte contents. Files written there go through the program's own SaveFile, but are
 * read back with a plain stream. Comparison returns a gtest assertion result, so a mismatch prints
 * a hex excerpt around the first difference instead of both contents.
 */
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        // The stamp is fixed for the object, so only the counter changes between tries.
        // create_directory returns false for a directory that already exists, and the loop then
        // takes the next number; other errors throw.
        std::ostringstream name;
        name << "d88cut-test-" << std::hex << stamp << "-" << counter++;
        m_path = fs::temp_directory_path() / name.str();
        if (fs::create_directory(m_path)) {
            break;
        }
    }
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (m_path / name).string();
    EXPECT_TRUE(d88w::SaveFile(path, bytes)) << path;
    return path;
}

std::set<std::string> ScratchDir::Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A file that cannot be opened reads as empty; only `exists` tells it from an empty file.
Bytes ReadFileBytes(const fs::path& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    if (exists != nullptr) {
        *exists = in.is_open() && fs::is_regular_file(path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::uint32_t LittleEndian(const Bytes& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    // Starts at the highest byte: 34 12 with size 2 gives 0x12, then 0x1234. at() throws when the
    // range passes the end.
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

std::uint32_t TrackOffsetIn(const Bytes& bytes, int track) {
    return LittleEndian(bytes, 0x20 + 4 * static_cast<std::size_t>(track), 4);
}

d88w::Sector MakeSector(int track, int r, std::size_t size, int n) {
    d88w::Sector sector;
    sector.c = static_cast<std::uint8_t>(track / 2);
    sector.h = static_cast<std::uint8_t>(track % 2);
    sector.r = static_cast<std::uint8_t>(r);
    sector.n = static_cast<std::uint8_t>(n);
    sector.data = d88w::PatternData(track, r, size);
    return sector;
}

// gtest allows only letters, digits and underscores in these names and wants them unique in a
// suite, yet "a-b" and "a b" both become "a_b".
std::string CaseName(const std::string& what) {
    std::string name = what;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

namespace {

std::string HexRow(const Bytes& bytes, std::size_t from) {
    char cell[8];
    std::string row;
    std::snprintf(cell, sizeof cell, "%06zx", from);
    row += cell;
    for (std::size_t i = from; i < from + 16; ++i) {
        if (i < bytes.size()) {
            std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
            row += cell;
        } else {
            row += "   ";
        }
    }
    return row;
}

} // namespace

::testing::AssertionResult BytesEqual(const Bytes& expected, const Bytes& actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    // Stops at the end of the shorter input, so for a mere prefix the offset is the shorter size.
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto first = static_cast<std::size_t>(mismatch.first - expected.begin());
    std::ostringstream out;
    out << "sizes " << expected.size() << " (expected) and " << actual.size()
        << " (actual), first difference at offset 0x" << std::hex << first << "\n";
    // Two rows of context before the differing one: offset 0x47 lies in row 0x40, so printing
    // starts at 0x20. The test keeps the unsigned subtraction from wrapping.
    const std::size_t start = first / 16 * 16 >= 32 ? first / 16 * 16 - 32 : 0;
    for (std::size_t row = start; row < start + 5 * 16; row += 16) {
        if (row >= expected.size() && row >= actual.size()) {
            break;
        }
        out << "  expected " << HexRow(expected, row) << "\n";
        out << "  actual   " << HexRow(actual, row) << "\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

} // namespace testsupport
