/*
 * One pass drains the open archive's reader, testing each member's first disk header and growing a
 * single buffer; after it reaches End, another call without reopening returns true with nothing
 * joined.
 */
#include "ArchiveImages.h"

#include "D88Format.h"
#include "D88Plausibility.h"

bool IsD88Image(const std::vector<std::uint8_t>& bytes) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The size test comes first so that a member shorter than one disk header is never judged.
    return size >= d88::kDiskHeaderSize && d88::JudgeFirstDiskHeader(bytes.data(), size).IsD88();
}

bool JoinArchiveImages(ArchiveReader& archive, std::vector<std::uint8_t>& joined,
                       std::string& error) {
    joined.clear();
    ArchiveMember member;
    for (;;) {
        const MemberResult result = archive.ReadMember(member);
        if (result == MemberResult::End) {
            // An empty `joined` here means that no member was a D88 image.
            return true;
        }
        // Refused ends the join just as Failed does, though the reader could go on; images joined
        // earlier stay in `joined`.
        if (result != MemberResult::Member) {
            error = archive.GetError();
            return false;
        }
        if (!IsD88Image(member.bytes)) {
            continue;
        }
        if (static_cast<std::int64_t>(joined.size() + member.bytes.size()) > kMaxMemberBytes) {
            error = "its D88 images together are larger than " +
                    std::to_string(kMaxMemberBytes >> 20) + " MiB";
            return false;
        }
        // The first image is taken over, not copied: a set in one member costs its size once.
        if (joined.empty()) {
            joined.swap(member.bytes);
        } else {
            joined.insert(joined.end(), member.bytes.begin(), member.bytes.end());
        }
    }
}
