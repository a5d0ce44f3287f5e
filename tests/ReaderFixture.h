// A reader opened on an image the test builds in code.
#pragma once

#include "D88Image.h"
#include "TestSupport.h"

#include <vector>

namespace testsupport {

class ReaderTest : public ::testing::Test {
protected:
    void OpenBytes(const Bytes& bytes) {
        m_path = m_dir.Write("image.d88", bytes);
        ASSERT_TRUE(m_image.Open(m_path.c_str()));
    }
    void OpenDisks(const std::vector<d88w::Disk>& disks) { OpenBytes(d88w::WriteImage(disks)); }

    ScratchDir m_dir;
    std::string m_path;
    D88Image m_image;
};

// A disk holding only `track`, with the given sectors.
inline d88w::Disk DiskWithTrack(int track, std::vector<d88w::Sector> sectors) {
    d88w::Disk disk;
    disk.tracks[track] = d88w::Track{std::move(sectors)};
    return disk;
}

} // namespace testsupport
