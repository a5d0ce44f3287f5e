// The fixture of the end-to-end tests of d88cut: a directory for the images, a working
// directory for the tool, and the texts and files it is expected to produce.
#pragma once

#include "ToolRunner.h"

#include <filesystem>
#include <set>

namespace testsupport {

using d88w::Disk;
namespace fs = std::filesystem;

inline const std::string kRecognisedTail =
    "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";
inline const std::string kDiskA = "Disk A" + kRecognisedTail;
inline const std::string kDiskB = "Disk B" + kRecognisedTail;
inline const std::string kDiskC = "Disk C" + kRecognisedTail;
inline const std::string kOpenFailed =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.";

inline std::string Cutting(const std::string& name) {
    return "cutting ... " + name;
}

inline const std::vector<std::string> kDiskALines = {kDiskA, Cutting("DRIVER"), Cutting("MUS00"),
                                                     Cutting("MUS01"), Cutting("MUS02")};

// The same disk with one byte of every sector's data changed: another image whose files differ
// from the first one's in every sector.
inline Disk AlteredCopy(Disk disk) {
    for (auto& track : disk.tracks) {
        for (d88w::Sector& sector : track ? track->sectors : std::vector<d88w::Sector>{}) {
            sector.data[5] ^= 0xFF;
        }
    }
    return disk;
}

class ToolTest : public ::testing::Test {
protected:
    RunResult RunOn(const std::vector<Disk>& disks, const RunOptions& options = {}) {
        return RunOnBytes(d88w::WriteImage(disks), options);
    }
    RunResult RunOnBytes(const Bytes& bytes, const RunOptions& options = {}) {
        return RunTool({WriteImage(bytes)}, Work(), options);
    }
    // Writes an image beside the working directory; returns its path.
    std::string WriteImage(const Bytes& bytes, const std::string& name = "image.d88") const {
        return m_images.Write(name, bytes);
    }
    std::string Work() const { return m_work.Path().string(); }
    fs::path InWork(const std::string& name) const { return m_work.Path() / name; }

    std::set<std::string> WorkFiles() const { return m_work.Names(); }

    void ExpectFile(const std::string& name, const Bytes& expected) const {
        bool exists = false;
        const Bytes actual = ReadFileBytes(InWork(name), &exists);
        EXPECT_TRUE(exists) << name << " missing";
        EXPECT_TRUE(BytesEqual(expected, actual)) << name;
    }
    void ExpectSetFiles(const Disk& diskA, const std::set<std::string>& except = {}) const {
        for (const d88w::FileRun& file : d88w::kSetFiles) {
            if (except.count(file.name) == 0) {
                ExpectFile(file.name, SetFile(diskA, file));
            }
        }
    }
    static Bytes SetFile(const Disk& diskA, const d88w::FileRun& file) {
        const Bytes bytes = d88w::ExpectedRun(diskA, file.track, file.firstSector, file.length);
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(file.length)) << file.name;
        return bytes;
    }
    void PutOldFile(const std::string& name, const std::string& content) const {
        m_work.Write(name, ToBytes(content));
    }

    ScratchDir m_images;
    ScratchDir m_work;
};

inline const std::set<std::string> kAllFiles = {"DRIVER", "MUS00", "MUS01", "MUS02"};

} // namespace testsupport
