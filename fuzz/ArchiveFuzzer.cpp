// libFuzzer target: every input is read as an archive, as both programs read one: each member
// (its name as the reports show it, its bytes, whether it is an archive itself), then the D88
// images joined as d88cut walks them, opened by the reader and walked disk by disk.
#include "ArchiveImages.h"
#include "ArchiveReader.h"
#include "D88Image.h"
#include "DiskSet.h"
#include "Model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

D88Image g_image;
std::uint8_t g_sector[kBufferSize];

void ReadMembers(const std::uint8_t* data, std::size_t size) {
    ArchiveReader reader;
    if (reader.OpenMemory(data, static_cast<std::int64_t>(size)) != ArchiveKind::Archive) {
        return;
    }
    ArchiveMember member;
    for (;;) {
        const MemberResult result = reader.ReadMember(member);
        if (result == MemberResult::End || result == MemberResult::Failed) {
            return;
        }
        (void)ArchivedImageName("fuzz.zip", member.name);
        ArchiveReader nested;
        (void)nested.OpenMemory(member.bytes.data(),
                                static_cast<std::int64_t>(member.bytes.size()));
        (void)IsD88Image(member.bytes);
    }
}

void WalkJoined(const std::uint8_t* data, std::size_t size) {
    ArchiveReader reader;
    if (reader.OpenMemory(data, static_cast<std::int64_t>(size)) != ArchiveKind::Archive) {
        return;
    }
    std::vector<std::uint8_t> joined;
    std::string error;
    if (!JoinArchiveImages(reader, joined, error)) {
        return;
    }
    g_image.OpenMemory(joined.data(), static_cast<std::int64_t>(joined.size()));
    // As d88cut's walk: each disk selected and its identification sector read.
    for (std::int32_t disk = 0; disk < g_image.GetDiskCount(); ++disk) {
        SelectForWalk(g_image, disk);
        (void)ReadIdentificationSector(g_image, g_sector);
    }
    g_image.Open(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadMembers(data, size);
    WalkJoined(data, size);
    return 0;
}
