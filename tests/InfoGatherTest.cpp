// d88info's report gathered and rendered in this process, for what only a test beside the
// reader can bring about: the file changing between the reader's calls.
#include "D88Image.h"
#include "Gather.h"
#include "InfoSupport.h"
#include "TextReport.h"
#include "WrittenOutput.h"

#include <filesystem>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A disk header that Open indexed and that no longer reads when the disk is selected: another
// program cut the file short in between. The report says so of that disk, and that d88cut's
// walk ends there.
TEST(InfoGather, DiskHeaderThatNoLongerReads) {
    ScratchDir dir;
    const std::vector<d88w::Disk> disks = {d88w::CompactSetDisk('A'), d88w::CompactSetDisk('B')};
    const std::string path = dir.Write("image.d88", d88w::WriteImage(disks));
    D88Image image;
    ASSERT_TRUE(image.Open(path.c_str()));
    ASSERT_EQ(image.GetDiskCount(), 2);
    fs::resize_file(path, d88w::WriteDisk(disks[0]).size() + 100);

    const ImageReport report = GatherReport(image, path, false, false);
    const std::string text = Written([&](Output& out) { WriteTextReport(report, false, out); });
    EXPECT_NE(text.find("\ndisk 0: d88cut: Disk A\n"), std::string::npos) << text;
    const std::string tail = "\ndisk 1: header cannot be read\n"
                             "disk 1: d88cut: identification sector unreadable (its disk header "
                             "cannot be read): the walk ends here\n";
    ASSERT_GE(text.size(), tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

} // namespace
