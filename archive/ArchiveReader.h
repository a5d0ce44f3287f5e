// ArchiveReader: the members of an archive (zip, LZH, 7z) or of a gzip-compressed file, read into
// memory through libarchive, which does the formats' work; nothing is written to disk and no
// name from an archive is used as a path. An archive is told by its content (the formats'
// signatures, as libarchive bids on them), never by its name: a file that is none of them is
// no archive, and the caller reads it as an image.
//
// The work is bounded by two limits stated once: a member's inflated size (kMaxMemberBytes, the
// same as for an image read from a stream) and the number of entries (kMaxArchiveEntries), so an
// archive costs at most their product in inflation and one member's size in memory. A member
// whose header states more than the limit is refused before any of it is inflated; one that
// states nothing is inflated only up to the limit.
//
// Typical use: OpenFile(path) (or OpenMemory); while ReadMember(member) gives Member, the
// member's bytes; GetError() says in words why one was refused or the archive failed.
#pragma once

#include "ImageFile.h"
#include "ImageSource.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

// A member's inflated size is bounded as an image read from a stream is.
constexpr std::int64_t kMaxMemberBytes = d88::kMaxStreamBytes;
// Entries of any kind (folders and links too) an archive may hold: a crafted archive of a
// million empty entries would otherwise cost a header parse each.
constexpr std::int32_t kMaxArchiveEntries = 4096;

enum class ArchiveKind { NotArchive, Archive, Unreadable };

// Member: one was read. Refused: one was not (its header states more than the limit, or it is
// encrypted), and the next follows. End: no more. Failed: the archive ends here, damaged, or a
// member inflates past the limit, which only inflating the rest of it could pass.
enum class MemberResult { Member, Refused, End, Failed };

struct ArchiveMember {
    // The name's bytes as the archive stores them (no character set conversion): UTF-8 where
    // the archive says so or its format is Unicode, else whatever the packer's system used,
    // mostly code page 932 for Japanese archives. MemberNameText shows it.
    std::string name;
    std::vector<std::uint8_t> bytes;
};

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the file at `path` (a file that can be positioned, as an image is: OpenImageFile)
    // and tells whether it is an archive. NotArchive closes it again; Unreadable, with errno
    // set, when it cannot be opened or read at all.
    ArchiveKind OpenFile(const char* path);
    // The same for bytes in memory, which the caller keeps alive until Close or the next open.
    ArchiveKind OpenMemory(const std::uint8_t* bytes, std::int64_t size);
    void Close();

    // Which file the open archive is read from, for telling whether another name leads to it;
    // false for bytes in memory.
    bool Identify(FileIdentity& identity) const {
        return m_source.file != nullptr && IdentifyImageFile(m_source.file, identity);
    }
    // "zip", "LZH", "7z" or "gzip": the open archive's format, for reports.
    const char* GetFormatName() const { return m_format; }

    // The next member, a regular file's name and bytes (folders, links and the like are passed
    // over); see the class comment for the results.
    MemberResult ReadMember(ArchiveMember& member);
    // Why the last member was refused or the archive failed, in words: "member 'NAME' is
    // encrypted", or libarchive's own account of the damage.
    const std::string& GetError() const { return m_error; }

    // Where libarchive's reads come from: a file read by positioned reads, or bytes in memory.
    struct Source {
        std::FILE* file = nullptr;
        const std::uint8_t* bytes = nullptr;
        std::int64_t length = 0;
        std::int64_t position = 0;
        std::vector<std::uint8_t> block;
    };

private:
    // Tells whether the source is an archive (Probe), and for one starts reading it again with
    // its names converted (Names; LzhNames: as code page 932).
    enum class StartAs { Probe, Names, LzhNames };
    ArchiveKind Start(StartAs as);
    MemberResult Say(MemberResult result, const std::string& error);

    archive* m_archive;
    Source m_source;
    std::int32_t m_entries;
    // The first entry's header, read when the format was told, and what reading it gave.
    bool m_headerPending;
    int m_firstStatus;
    archive_entry* m_firstEntry;
    bool m_ended;
    const char* m_format;
    std::string m_error;
};

// A member's name as the reports show it: UTF-8 when its bytes are valid UTF-8, else decoded
// from code page 932 (an invalid byte as U+FFFD).
std::string MemberNameText(const std::string& name);
