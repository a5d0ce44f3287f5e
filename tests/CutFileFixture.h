// CutFile called in-process on a whole set disk, writing into a scratch working directory.
#pragma once

#include "Cut.h"
#include "TestSupport.h"

#include <filesystem>
#include <set>

namespace testsupport {

class CutFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDir = std::filesystem::current_path();
        // A whole set disk: every sector the work buffer can hold is there to be read, so only
        // the checks stand between a wrong run and a written file.
        m_disk = d88w::SetDisk('A');
        const std::string path = m_images.Write("image.d88", d88w::WriteImage({m_disk}));
        ASSERT_TRUE(g_image.Open(path.c_str()));
        ASSERT_TRUE(SelectForWalk(g_image, 0));
        std::filesystem::current_path(m_work.Path()); // CutFile writes into the current directory
    }
    void TearDown() override {
        std::filesystem::current_path(m_previousDir);
        g_image.Open(nullptr);
    }

    // Cuts "OUT" from the disk's first sector on, keeping what it printed.
    bool Cut(std::int32_t skip, std::int32_t length) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool cut = CutFile("OUT", 0, 0, 0, 1, 1, skip, length);
        m_out = ::testing::internal::GetCapturedStdout();
        m_err = ::testing::internal::GetCapturedStderr();
        return cut;
    }
    // What Cut(skip, length) must write.
    Bytes Expected(std::int32_t skip, std::int32_t length) const {
        const Bytes whole = d88w::ExpectedRun(m_disk, 0, 1, skip + length);
        EXPECT_EQ(whole.size(), static_cast<std::size_t>(skip + length));
        return Bytes(whole.begin() + skip, whole.end());
    }

    std::set<std::string> WorkFiles() const { return m_work.Names(); }

    d88w::Disk m_disk;
    ScratchDir m_images;
    ScratchDir m_work;
    std::filesystem::path m_previousDir;
    std::string m_out;
    std::string m_err;
};

} // namespace testsupport
