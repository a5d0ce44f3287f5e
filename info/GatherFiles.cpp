/*
 * Runs file-system detection on the disks of a report that is already gathered, and stores each
 * answer with its disk and, after a check, its findings with the check's.
 */
#include "GatherFiles.h"

void GatherFileSystems(D88Image& image, ImageReport& report) {
    report.filesListed = true;
    for (DiskInfo& disk : report.disks) {
        disk.filesListed = true;
        if (!disk.headerRead) {
            continue;
        }
        // The earlier disk has a lower index, so this loop has already settled its answer.
        if (disk.sameAs >= 0) {
            disk.fileSystem = report.disks[static_cast<std::size_t>(disk.sameAs)].fileSystem;
            continue; // its findings stand once
        }
        dfs::FileSystem fs;
        if (!image.SelectDisk(disk.index) || !dfs::DetectFileSystem(image, fs)) {
            continue;
        }
        if (report.checked) {
            for (const dfs::Finding& finding : fs.findings) {
                // One kind in the check's list; the file system's own kind is in its listing.
                report.check.findings.push_back(
                    Finding{true, "file-system", disk.index, -1, -1, -1,
                            std::string(dfs::KindTitle(fs.kind)) + ": " + finding.text});
                ++report.check.anomalies;
            }
        }
        // Moved last, since the loop above still reads fs.
        disk.fileSystem = std::move(fs);
    }
}
