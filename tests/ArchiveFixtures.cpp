#include "ArchiveFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include "Utf8.h"

#include <clocale>
#ifndef _WIN32
#include <iconv.h>
#endif
#include <stdexcept>

namespace testsupport {

namespace {

la_ssize_t Append(archive*, void* data, const void* buffer, size_t size) {
    auto& out = *static_cast<Bytes*>(data);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    out.insert(out.end(), bytes, bytes + size);
    return static_cast<la_ssize_t>(size);
}

void Check(archive* a, int status) {
    if (status < ARCHIVE_WARN) {
        const std::string error = archive_error_string(a) ? archive_error_string(a) : "?";
        throw std::runtime_error("libarchive writer: " + error);
    }
}

void PutLE(Bytes& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint16_t Crc16(const Bytes& bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// UTF-8 as wide characters: UTF-16 on Windows, UTF-32 elsewhere.
std::wstring WideOf(const std::string& utf8) {
    std::wstring wide;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Sequence sequence = DecodeUtf8(p + at, utf8.size() - at);
        const std::uint32_t point = sequence.length > 0 ? sequence.point : 0xFFFD;
        at += sequence.length > 0 ? sequence.length : 1;
        if (sizeof(wchar_t) == 2 && point > 0xFFFF) {
            wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(point);
        }
    }
    return wide;
}

} // namespace

std::string WhyNamesCannotConvert(bool codePage932) {
#ifdef _WIN32
    (void)codePage932;
    return "";
#else
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    std::setlocale(LC_CTYPE, saved.c_str());
    if (!utf8) {
        return "this system has no C.UTF-8 locale, which libarchive converts names through";
    }
    if (codePage932) {
        const iconv_t converter = iconv_open("UTF-8", "CP932");
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            return "this system's iconv has no code page 932, which LZH names are read as";
        }
        iconv_close(converter);
    }
    return "";
#endif
}

Bytes MakeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries, bool utf8Names) {
    // The writer converts names through the locale's character set, which differs from system
    // to system: a zip's names are written as their bytes and flagged below; a 7z's (UTF-16)
    // are given as wide characters, which a POSIX libarchive takes through a UTF-8 locale.
    const bool zip = format != ArchiveFormat::SevenZipLzma &&
                     format != ArchiveFormat::SevenZipLzma2 && format != ArchiveFormat::Gzip;
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, zip ? "C" : "C.UTF-8");
    Bytes out;
    archive* a = archive_write_new();
    switch (format) {
    case ArchiveFormat::ZipStored:
    case ArchiveFormat::ZipDeflate:
    case ArchiveFormat::Zip64:
    case ArchiveFormat::ZipEncrypted:
        Check(a, archive_write_set_format_zip(a));
        Check(a, archive_write_set_format_option(a, "zip", "compression",
                                                 format == ArchiveFormat::ZipStored ? "store"
                                                                                    : "deflate"));
        if (format == ArchiveFormat::Zip64) {
            Check(a, archive_write_set_format_option(a, "zip", "zip64", "1"));
        }
        break;
    case ArchiveFormat::SevenZipLzma:
    case ArchiveFormat::SevenZipLzma2:
        Check(a, archive_write_set_format_7zip(a));
        Check(a, archive_write_set_format_option(a, "7zip", "compression",
                                                 format == ArchiveFormat::SevenZipLzma ? "lzma1"
                                                                                       : "lzma2"));
        break;
    case ArchiveFormat::Gzip:
        Check(a, archive_write_set_format_raw(a));
        Check(a, archive_write_add_filter_gzip(a));
        break;
    }
    Check(a, archive_write_open(a, &out, nullptr, Append, nullptr));
    for (const ArchiveEntry& entry : entries) {
        archive_entry* e = archive_entry_new();
        if (zip) {
            archive_entry_copy_pathname(e, entry.name.c_str());
        } else {
            // 7z's names are UTF-16, which the writer makes of the name's wide characters.
            archive_entry_copy_pathname_w(e, WideOf(entry.name).c_str());
        }
        archive_entry_set_filetype(e, entry.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, entry.folder ? 0755 : 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(entry.bytes.size()));
        archive_entry_set_mtime(e, 946684800, 0);
        Check(a, archive_write_header(a, e));
        if (!entry.bytes.empty()) {
            Check(a, static_cast<int>(std::min<la_ssize_t>(
                         0, archive_write_data(a, entry.bytes.data(), entry.bytes.size()))));
        }
        archive_entry_free(e);
    }
    Check(a, archive_write_close(a));
    archive_write_free(a);
    std::setlocale(LC_CTYPE, saved.c_str());
    // The flags of each local and central header: bit 0, encrypted (only the headers tell a
    // reader so, and libarchive's writer encrypts only where it has a crypto library); bit 11,
    // the name is UTF-8.
    const std::uint8_t flags = format == ArchiveFormat::ZipEncrypted ? 0x01 : 0x00;
    const std::uint8_t high = utf8Names ? 0x08 : 0x00;
    for (std::size_t at = 0; zip && at + 10 <= out.size(); ++at) {
        const bool local =
            out[at] == 'P' && out[at + 1] == 'K' && out[at + 2] == 3 && out[at + 3] == 4;
        const bool central =
            out[at] == 'P' && out[at + 1] == 'K' && out[at + 2] == 1 && out[at + 3] == 2;
        if (local || central) {
            const std::size_t field = at + (local ? 6 : 8);
            out[field] |= flags;
            out[field + 1] |= high;
        }
    }
    return out;
}

Bytes MakeStoredLzh(const std::vector<ArchiveEntry>& entries, int level) {
    Bytes out;
    for (const ArchiveEntry& entry : entries) {
        const std::uint16_t crc = Crc16(entry.bytes);
        const std::string method = entry.folder ? "-lhd-" : "-lh0-";
        Bytes header;
        if (level == 0 || level == 1) {
            // Level 0 and 1: size, checksum, then the basic header; level 1 adds the OS byte
            // and the size of the next extended header (0: none).
            Bytes basic(method.begin(), method.end());
            PutLE(basic, entry.bytes.size(), 4);
            PutLE(basic, entry.bytes.size(), 4);
            PutLE(basic, 0x2821, 4); // an MS-DOS time stamp: 2000-01-01
            basic.push_back(0x20);   // level 0: the MS-DOS attribute; 1: reserved, 0x20
            basic.push_back(static_cast<std::uint8_t>(level));
            basic.push_back(static_cast<std::uint8_t>(entry.name.size()));
            basic.insert(basic.end(), entry.name.begin(), entry.name.end());
            PutLE(basic, crc, 2);
            if (level == 1) {
                basic.push_back('M');
                PutLE(basic, 0, 2);
            }
            std::uint8_t sum = 0;
            for (const std::uint8_t byte : basic) {
                sum = static_cast<std::uint8_t>(sum + byte);
            }
            header.push_back(static_cast<std::uint8_t>(basic.size()));
            header.push_back(sum);
            header.insert(header.end(), basic.begin(), basic.end());
        } else {
            // Level 2: the header's whole size first, the name in an extended header (type 1).
            Bytes name;
            PutLE(name, 3 + entry.name.size(), 2);
            name.push_back(0x01);
            name.insert(name.end(), entry.name.begin(), entry.name.end());
            PutLE(header, 0, 2); // the header's whole size, filled in below
            header.insert(header.end(), method.begin(), method.end());
            PutLE(header, entry.bytes.size(), 4);
            PutLE(header, entry.bytes.size(), 4);
            PutLE(header, 946684800, 4); // a Unix time stamp
            header.push_back(0x20);
            header.push_back(2);
            PutLE(header, crc, 2);
            header.push_back('M');
            // The extended headers, each led by its size: the header's CRC (type 0), the name,
            // then 0: no more. The CRC is of the whole header with its own field 0.
            PutLE(header, 5, 2);
            header.push_back(0x00);
            const std::size_t crcAt = header.size();
            PutLE(header, 0, 2);
            header.insert(header.end(), name.begin(), name.end());
            PutLE(header, 0, 2);
            header[0] = static_cast<std::uint8_t>(header.size());
            header[1] = static_cast<std::uint8_t>(header.size() >> 8);
            const std::uint16_t headerCrc = Crc16(header);
            header[crcAt] = static_cast<std::uint8_t>(headerCrc);
            header[crcAt + 1] = static_cast<std::uint8_t>(headerCrc >> 8);
        }
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    out.push_back(0); // the end of the archive
    return out;
}

Bytes MakeZerosZip(const std::string& name, std::uint64_t zeros, bool stateSize) {
    // One deflate block of 1 MiB of zeros, ended on a byte (a full flush), repeated: a deflate
    // stream may hold any number of such blocks, so 2 GiB cost 2048 copies of a kilobyte.
    constexpr std::size_t kChunk = 1 << 20;
    const Bytes chunkZeros(kChunk, 0);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes block(kChunk);
    z.next_in = const_cast<Bytef*>(chunkZeros.data());
    z.avail_in = kChunk;
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    Bytes last(64);
    z.next_out = last.data();
    z.avail_out = static_cast<uInt>(last.size());
    deflate(&z, Z_FINISH);
    last.resize(last.size() - z.avail_out);
    deflateEnd(&z);

    Bytes data;
    for (std::uint64_t done = 0; done + kChunk <= zeros; done += kChunk) {
        data.insert(data.end(), block.begin(), block.end());
    }
    data.insert(data.end(), last.begin(), last.end());
    // The CRC of the zeros, by zlib's combination rather than by running over them.
    std::uint32_t crc = 0;
    const std::uint32_t chunkCrc = crc32(0, chunkZeros.data(), kChunk);
    for (std::uint64_t done = 0; done + kChunk <= zeros; done += kChunk) {
        crc = static_cast<std::uint32_t>(crc32_combine(crc, chunkCrc, kChunk));
    }

    const bool zip64 = zeros >= 0xFFFFFFFFu;
    Bytes extra;
    if (stateSize && zip64) {
        PutLE(extra, 0x0001, 2);
        PutLE(extra, 16, 2);
        PutLE(extra, zeros, 8);
        PutLE(extra, data.size(), 8);
    }
    const std::uint32_t small = zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(zeros);
    Bytes out;
    auto local = [&](Bytes& h, bool central) {
        PutLE(h, central ? 0x02014b50 : 0x04034b50, 4);
        if (central) {
            PutLE(h, 45, 2);
        }
        PutLE(h, zip64 ? 45 : 20, 2);
        PutLE(h, stateSize ? 0 : 0x0008, 2); // bit 3: sizes in a data descriptor
        PutLE(h, 8, 2);                      // deflate
        PutLE(h, 0, 4);                      // time and date
        PutLE(h, stateSize ? crc : 0, 4);
        PutLE(h, stateSize ? (zip64 ? 0xFFFFFFFFu : data.size()) : 0, 4);
        PutLE(h, stateSize ? small : 0, 4);
        PutLE(h, name.size(), 2);
        PutLE(h, extra.size(), 2);
        if (central) {
            PutLE(h, 0, 2); // comment
            PutLE(h, 0, 2); // disk
            PutLE(h, 0, 2); // internal attributes
            PutLE(h, 0, 4); // external attributes
            PutLE(h, 0, 4); // the local header's offset
        }
        h.insert(h.end(), name.begin(), name.end());
        h.insert(h.end(), extra.begin(), extra.end());
    };
    local(out, false);
    out.insert(out.end(), data.begin(), data.end());
    if (!stateSize) {
        PutLE(out, 0x08074b50, 4);
        PutLE(out, crc, 4);
        PutLE(out, data.size(), 4);
        PutLE(out, small, 4);
        return out;
    }
    const std::size_t centralAt = out.size();
    local(out, true);
    const std::size_t centralSize = out.size() - centralAt;
    PutLE(out, 0x06054b50, 4);
    PutLE(out, 0, 4);
    PutLE(out, 1, 2);
    PutLE(out, 1, 2);
    PutLE(out, centralSize, 4);
    PutLE(out, centralAt, 4);
    PutLE(out, 0, 2);
    return out;
}

} // namespace testsupport
