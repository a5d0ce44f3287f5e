// Helpers shared by the tests: scratch directories, files as bytes, and a byte comparison that
// shows a hex diff on mismatch.
#pragma once

#include "D88Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

private:
    std::filesystem::path m_path;
};

// The whole content of a file; nullopt-like empty result with `exists` false when it cannot be
// read.
Bytes ReadFileBytes(const std::filesystem::path& path, bool* exists = nullptr);

Bytes ToBytes(const std::string& text);

// A test-name suffix made of a case's description: letters and digits kept, the rest '_'.
std::string CaseName(const std::string& what);

// Passes when both are equal; otherwise shows the first differing offset and hex rows of both
// around it.
::testing::AssertionResult BytesEqual(const Bytes& expected, const Bytes& actual);

} // namespace testsupport
