// d88cut's run on an image in the order it happens: the walk over the disks, each disk's
// identification, Disk A's extraction, then CutFile and the writing of one file.
#include "Cut.h"

#include "ArchiveImages.h"
#include "ExtraLines.h"
#include "Interrupts.h"
#include "Messages.h"
#include "Output.h"
#include "OutputDirectory.h"
#include "Reason.h"
#include "TempFile.h"
#include "WriteFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

D88Image g_image;
std::uint8_t g_buffer[kBufferSize];
std::FILE* g_outFile = nullptr;

namespace {

// An archive given as the image: kept open to the end, so that no output name replaces it, and
// the D88 images it holds, back to back, which g_image reads until exit.
ArchiveReader g_archive;
std::vector<std::uint8_t> g_archiveImages;

// What the walk has done so far, for the lines that end it.
struct Walk {
    bool recognised = false; // a disk of the set was recognised
    std::int32_t tried = 0;  // files of Disks A tried
    std::int32_t written = 0;
};

bool OpenForWalk(const char* path);
bool IdentifyDisk(Walk& walk);
void ExtractDiskA(Walk& walk);
bool WriteWholeFile(const char* name, const std::uint8_t* data, std::int32_t length);

} // namespace

// --- The walk ----------------------------------------------------------------------------------

int CutDiskSet(const char* path, const char* directory) {
    OutputDirectory output;
    int error = directory != nullptr ? OpenOutputDirectory(directory, output) : 0;
    if (error != 0) {
        SayOutputDirectoryFailed(directory, error);
        return 1;
    }
    if (!OpenForWalk(path)) {
        return 1;
    }
    error = directory != nullptr ? EnterOutputDirectory(output) : 0;
    if (error != 0) {
        SayOutputDirectoryFailed(directory, error);
        return 1;
    }
    // The image stays open until g_image is destroyed at exit.
    Walk walk;
    const std::int32_t diskCount = g_image.GetDiskCount();
    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        // Every index below the count was indexed by Open. A header that can no longer be read
        // leaves no disk selected, and the identification below then finds nothing.
        SelectForWalk(g_image, disk);
        if (!IdentifyDisk(walk)) {
            break;
        }
    }
    const int readError = g_image.GetReadError();
    if (readError != 0) {
        SayReadFailed(path, readError);
    } else if (!walk.recognised) {
        SayNoSetDisk(path, g_image);
    }
    SayFilesWritten(walk.written, walk.tried);
    return 0;
}

bool OpenImageOrArchive(const char* path, std::string& archiveError) {
    archiveError.clear();
    if (g_archive.OpenFile(path) == ArchiveKind::Archive) {
        if (!JoinArchiveImages(g_archive, g_archiveImages, archiveError)) {
            return false;
        }
        return g_image.OpenMemory(g_archiveImages.data(),
                                  static_cast<std::int64_t>(g_archiveImages.size()));
    }
    // Not an archive, or no file that can be read at all: the image's open says which.
    errno = 0;
    return g_image.Open(path);
}

bool IsImageBeingRead(const char* name) {
    FileIdentity image{};
    FileIdentity archive{};
    return (g_image.Identify(image) && IsOpenFile(name, image)) ||
           (g_archive.Identify(archive) && IsOpenFile(name, archive));
}

namespace {

// Opens the image at `path`, or the D88 images of the archive there, with g_image; says why
// not when it cannot (the same message for both: an archive that cannot be read is an image
// that cannot be opened). An archive holding no D88 image is an image with no disk.
bool OpenForWalk(const char* path) {
    std::string archiveError;
    if (OpenImageOrArchive(path, archiveError)) {
        return true;
    }
    const int error = errno;
    StandardError().PutShiftJis(kOpenFailedMessage);
    if (!archiveError.empty()) {
        SayArchiveUnreadable(path, archiveError.c_str());
    } else {
        SayWhyOpenFailed(path, error);
    }
    return false;
}

// --- Identification ----------------------------------------------------------------------------

// Reads the selected disk's identification sector, prints the message for Disks A, B and C
// (noting them in `walk`) and cuts Disk A's files. Returns false when the sector cannot be read:
// the walk ends there.
bool IdentifyDisk(Walk& walk) {
    if (ReadIdentificationSector(g_image, g_buffer) == 0) {
        return false;
    }
    const int disk = SignatureDiskIndex(g_buffer);
    if (disk < 0) {
        return true;
    }
    walk.recognised = true;
    StandardOutput().PutShiftJis(kRecognisedMessages[disk]);
    if (disk == kDiskA) {
        ExtractDiskA(walk);
    }
    return true;
}

// --- Extraction --------------------------------------------------------------------------------

// Cuts Disk A's files from the selected disk into the current directory, counting them in
// `walk`. A file that cannot be cut does not stop the others.
void ExtractDiskA(Walk& walk) {
    for (const DiskAFile& file : kDiskAFiles) {
        ++walk.tried;
        if (CutFile(file.name, file.track, file.c, file.h, file.r, file.n, 0, file.length)) {
            ++walk.written;
        }
    }
}

} // namespace

bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
             std::int32_t n, std::int32_t skip, std::int32_t length) {
    // The run must fit the work buffer; the sum is formed only once both parts are known to be
    // in range, so it cannot overflow.
    if (skip < 0 || length < 0 || skip > kBufferSize - length) {
        return false;
    }
    const std::int32_t wanted = skip + length;
    const std::int32_t delivered = g_image.ReadSectors(track, c, h, r, n, g_buffer, wanted);
    if (delivered == 0) {
        SayFirstSectorUnread(name, track, c, h, r);
        return false;
    }
    char progress[sizeof kProgressFormat + kTempNameSize];
    std::snprintf(progress, sizeof progress, kProgressFormat, name);
    StandardOutput().Put(progress);
    // The progress line reaches the console before any report about this file, even when both
    // streams go to one redirected file.
    StandardOutput().Flush();

    // A run that broke off in the middle: the rest of the buffer holds bytes of earlier reads,
    // which must never end up in a file.
    if (delivered < wanted) {
        char report[kReportSize];
        std::snprintf(report, sizeof report, kShortRunFormat, name, static_cast<long>(delivered),
                      static_cast<long>(wanted));
        SayNotWritten(name, report);
        return false;
    }
    return WriteWholeFile(name, g_buffer + skip, length);
}

// --- Writing one file --------------------------------------------------------------------------

namespace {

// Says that `name` was not written: `format` with the name and the system's `reason`.
void SayFailure(const char* name, const char* format, const char* reason) {
    char report[kReportSize];
    std::snprintf(report, sizeof report, format, name, reason);
    SayNotWritten(name, report);
}

// Writes the bytes into a temporary file beside `name` and renames it over `name` only once
// everything was written and closed. A full disk, a file-size limit or an interrupt then leaves
// no truncated file behind, and a file of that name stays as it was until the new one is whole.
bool WriteWholeFile(const char* name, const std::uint8_t* data, std::int32_t length) {
    // The image (or the archive it came from) given as an output name, or a link to it there:
    // the rename would take the name from the disks still being read, often their only copy.
    if (IsImageBeingRead(name)) {
        char report[kReportSize];
        std::snprintf(report, sizeof report, kOutputIsImageFormat, name);
        SayNotWritten(name, report);
        return false;
    }
    WriteStep failed = WriteStep::Create;
    const int error = WriteReplacing(name, data, static_cast<std::size_t>(length), nullptr, failed);
    if (error != 0) {
        SayFailure(name, failed == WriteStep::Write ? kWriteFailedFormat : kCreateFailedFormat,
                   Reason(error));
        return false;
    }
    return true;
}

} // namespace
