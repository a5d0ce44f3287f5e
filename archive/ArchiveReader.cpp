// Public descriptions of the formats libarchive reads here: PKWARE's APPNOTE.TXT (zip, zip64),
// the LHa header levels 0 to 2 as documented with LHa for UNIX, 7-Zip's 7zFormat.txt and RFC 1952
// (gzip). libarchive bids on each by its signature; only these readers are enabled.
#include "ArchiveReader.h"

#include "ArchiveName.h"

#include "Escape.h"
#include "ImageFile.h"
#include "ShiftJis.h"
#include "Utf8.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

using Source = ArchiveReader::Source;

// libarchive asks for the next bytes; a file is read by positioned reads into one block.
constexpr std::size_t kBlockSize = 64 * 1024;

la_ssize_t ReadSource(archive*, void* data, const void** buffer) {
    Source& source = *static_cast<Source*>(data);
    if (source.bytes != nullptr) {
        const std::int64_t left = source.length - source.position;
        *buffer = source.bytes + source.position;
        const std::int64_t count = std::min<std::int64_t>(left, kBlockSize);
        source.position += count;
        return static_cast<la_ssize_t>(count);
    }
    source.block.resize(kBlockSize);
    const std::int64_t count =
        ReadImageFileUpTo(source.file, source.position, source.block.data(), kBlockSize);
    if (count < 0) {
        return ARCHIVE_FATAL;
    }
    *buffer = source.block.data();
    source.position += count;
    return static_cast<la_ssize_t>(count);
}

la_int64_t SeekSource(archive*, void* data, la_int64_t offset, int whence) {
    Source& source = *static_cast<Source*>(data);
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? source.position
                                                   : source.length;
    if (offset < -base || offset > source.length - base) {
        return ARCHIVE_FATAL;
    }
    source.position = base + offset;
    return source.position;
}

la_int64_t SkipSource(archive*, void* data, la_int64_t request) {
    Source& source = *static_cast<Source*>(data);
    const std::int64_t count =
        std::max<std::int64_t>(0, std::min<std::int64_t>(request, source.length - source.position));
    source.position += count;
    return count;
}

// A failed open leaves no filter to ask: gzip's own signature (RFC 1952: 1F 8B, then 8 for
// deflate, the one method), so that damaged gzip data is a damaged archive, not an image.
bool StartsAsGzip(const Source& source) {
    std::uint8_t start[3] = {};
    if (source.bytes != nullptr) {
        std::copy_n(source.bytes, std::min<std::int64_t>(source.length, 3), start);
    } else if (ReadImageFileUpTo(source.file, 0, start, sizeof start) < 0) {
        return false;
    }
    return start[0] == 0x1F && start[1] == 0x8B && start[2] == 0x08;
}

const char* FormatName(archive* a) {
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
        return "zip";
    case ARCHIVE_FORMAT_LHA:
        return "LZH";
    case ARCHIVE_FORMAT_7ZIP:
        return "7z";
    default:
        return "gzip";
    }
}

// libarchive's words, as one line of the system's text: some of its messages end in a newline,
// which would end the summary's line for the archive early, and none may drive a terminal.
std::string ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    std::string words = text != nullptr ? text : "the archive is damaged";
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) {
        words.pop_back();
    }
    return EscapeText(words, TextKind::System);
}

} // namespace

ArchiveReader::ArchiveReader()
    : m_archive(nullptr), m_entries(0), m_headerPending(false), m_firstStatus(0),
      m_firstEntry(nullptr), m_ended(true), m_format("") {}

ArchiveReader::~ArchiveReader() {
    Close();
}

void ArchiveReader::Close() {
    if (m_archive != nullptr) {
        archive_read_free(m_archive);
        m_archive = nullptr;
    }
    if (m_source.file != nullptr) {
        CloseImageFile(m_source.file);
    }
    m_source = Source();
    m_ended = true;
    m_format = "";
}

ArchiveKind ArchiveReader::OpenFile(const char* path) {
    Close();
    // A pipe or a FIFO is never opened here: opened and closed by a look at its first bytes,
    // it would lose them, or its writer would be cut off.
    if (IsStreamPath(path)) {
        errno = ESPIPE;
        return ArchiveKind::Unreadable;
    }
    m_source.file = OpenImageFile(path);
    if (m_source.file == nullptr) {
        return ArchiveKind::Unreadable;
    }
    errno = 0;
    m_source.length = GetImageFileLength(m_source.file);
    if (m_source.length < 0) {
        const int error = errno != 0 ? errno : EIO;
        Close();
        errno = error;
        return ArchiveKind::Unreadable;
    }
    return Start(StartAs::Probe);
}

ArchiveKind ArchiveReader::OpenMemory(const std::uint8_t* bytes, std::int64_t size) {
    Close();
    static const std::uint8_t kNothing = 0;
    m_source.bytes = bytes != nullptr ? bytes : &kNothing;
    m_source.length = size;
    return Start(StartAs::Probe);
}

ArchiveKind ArchiveReader::Start(StartAs as) {
    // Telling an archive from other data needs no names: the locale is switched only once the
    // data is an archive, which is then read again from its start (ArchiveName.h).
    std::optional<NameLocale> names;
    if (as != StartAs::Probe) {
        names.emplace();
    }
    m_archive = archive_read_new();
    if (m_archive == nullptr) {
        Close();
        errno = ENOMEM;
        return ArchiveKind::Unreadable;
    }
    // zip (seekable, by its central directory, and streamed), LZH, 7z, and the raw reader for
    // a gzip-compressed file: the only filter is gzip's, so that raw data with no filter is
    // no archive at all.
    archive_read_support_format_zip(m_archive);
    archive_read_support_format_lha(m_archive);
    archive_read_support_format_7zip(m_archive);
    archive_read_support_format_raw(m_archive);
    archive_read_support_filter_gzip(m_archive);
    if (as == StartAs::LzhNames) {
        archive_read_set_format_option(m_archive, "lha", "hdrcharset", "CP932");
    }
    archive_read_set_read_callback(m_archive, ReadSource);
    archive_read_set_seek_callback(m_archive, SeekSource);
    archive_read_set_skip_callback(m_archive, SkipSource);
    archive_read_set_callback_data(m_archive, &m_source);
    // The open bids on the formats; it fails when gzip's filter took the data but cannot
    // inflate enough of it for the formats' bids (damaged gzip data), or when no format bid
    // at all (an empty file: the raw reader takes anything else).
    archive_entry* entry = nullptr;
    const bool opened = archive_read_open1(m_archive) == ARCHIVE_OK;
    const int first = opened ? archive_read_next_header(m_archive, &entry) : ARCHIVE_FATAL;
    // The raw reader takes whatever no other format bid on: an archive only through gzip's
    // filter. No format at all is a first header that failed, so damage of a zip, LZH or 7z, or
    // of gzip's data.
    const int format = archive_format(m_archive);
    const bool gzip =
        opened ? archive_filter_code(m_archive, 0) == ARCHIVE_FILTER_GZIP : StartsAsGzip(m_source);
    if ((format == ARCHIVE_FORMAT_RAW || format == 0) && !gzip) {
        Close();
        return ArchiveKind::NotArchive;
    }
    // An LZH archive's names are code page 932, a conversion libarchive makes ready (iconv's)
    // as soon as it is told: only for an LZH.
    if (as == StartAs::Probe) {
        archive_read_free(m_archive);
        m_archive = nullptr;
        m_source.position = 0;
        const bool lzh = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA;
        return Start(lzh ? StartAs::LzhNames : StartAs::Names);
    }
    m_format = opened ? FormatName(m_archive) : "gzip";
    m_entries = 0;
    m_ended = false;
    m_headerPending = true;
    m_firstStatus = first;
    m_firstEntry = entry;
    if (!opened) {
        m_error = ErrorOf(m_archive);
    }
    return ArchiveKind::Archive;
}

MemberResult ArchiveReader::Say(MemberResult result, const std::string& error) {
    m_error = error;
    if (result == MemberResult::Failed) {
        m_ended = true;
    }
    return result;
}

MemberResult ArchiveReader::ReadMember(ArchiveMember& member) {
    const NameLocale names;
    member.name.clear();
    member.bytes.clear();
    for (;;) {
        if (m_ended) {
            return MemberResult::End;
        }
        archive_entry* entry = m_firstEntry;
        int status = m_firstStatus;
        if (!m_headerPending) {
            status = archive_read_next_header(m_archive, &entry);
        }
        m_headerPending = false;
        if (status == ARCHIVE_EOF) {
            m_ended = true;
            return MemberResult::End;
        }
        if (status < ARCHIVE_WARN) {
            return Say(MemberResult::Failed, ErrorOf(m_archive));
        }
        if (++m_entries > kMaxArchiveEntries) {
            return Say(MemberResult::Failed,
                       "more than " + std::to_string(kMaxArchiveEntries) + " entries");
        }
        if (archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        member.name = EntryName(entry);
        const std::string named = "member " + QuotePath(MemberNameText(member.name));
        if (archive_entry_is_encrypted(entry)) {
            return Say(MemberResult::Refused, named + " is encrypted");
        }
        const std::string tooLarge =
            named + " is larger than " + std::to_string(kMaxMemberBytes >> 20) + " MiB";
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxMemberBytes) {
            return Say(MemberResult::Refused, tooLarge);
        }
        if (archive_entry_size_is_set(entry)) {
            member.bytes.reserve(static_cast<std::size_t>(archive_entry_size(entry)));
        }
        // The member is read into its vector, as large as its header states; once that is
        // full, into a small probe, which grows the vector only if more comes: a member as large
        // as it says costs its size once. One byte more than the limit tells a member past it.
        constexpr auto kMost = static_cast<std::size_t>(kMaxMemberBytes) + 1;
        member.bytes.resize(member.bytes.capacity());
        std::uint8_t probe[4096];
        std::size_t filled = 0;
        for (;;) {
            const bool full = filled == member.bytes.size();
            std::uint8_t* into = full ? probe : member.bytes.data() + filled;
            const la_ssize_t count = archive_read_data(
                m_archive, into, full ? sizeof probe : member.bytes.size() - filled);
            if (count < 0) {
                member.bytes.clear();
                return Say(MemberResult::Failed, named + ": " + ErrorOf(m_archive));
            }
            if (count == 0) {
                break;
            }
            // What the probe took, as much as the vector may hold: no more than the limit and
            // the byte that tells a member past it.
            const std::size_t taken =
                full ? std::min(static_cast<std::size_t>(count), kMost - filled)
                     : static_cast<std::size_t>(count);
            if (full) {
                const std::size_t grown = std::max<std::size_t>(kBlockSize, 2 * filled);
                member.bytes.resize(std::min(kMost, std::max(grown, filled + taken)));
                std::memcpy(member.bytes.data() + filled, probe, taken);
            }
            filled += taken;
            if (filled > static_cast<std::size_t>(kMaxMemberBytes)) {
                member.bytes.clear();
                member.bytes.shrink_to_fit();
                return Say(MemberResult::Failed, tooLarge);
            }
        }
        member.bytes.resize(filled);
        return MemberResult::Member;
    }
}

std::string MemberNameText(const std::string& name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t length = Utf8Length(bytes + at, name.size() - at);
        if (length == 0) {
            return ShiftJisToUtf8(bytes, name.size());
        }
        at += length;
    }
    return name;
}
