#pragma once
// Builds ZIP archives byte by byte so that tests can bend any field: the hostile archives of the tables.
// Defaults give a well-formed archive; each override replaces exactly one field as written.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct ZipMember {
    std::string name;
    std::string data;
    std::uint16_t method = 8;  // 0 stored, 8 deflate
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc, compressedSize, uncompressedSize, localOffset;
    std::optional<std::uint16_t> diskStart;
    std::string centralExtra;
    std::optional<std::string> localName;               // a different name in the local header
    std::optional<std::string> payload;                 // raw member data instead of the (compressed) data
    std::string centralComment;                         // the member's comment in the central directory
    std::optional<std::uint16_t> centralCommentLength;  // a different comment length than written
    // ZIP64 form: full sizes and offset in the central header, the 64-bit values in an extra field before
    // centralExtra (cut short by zip64FieldShortBy bytes; zip64CompressedSize replaces the true value).
    bool zip64 = false;
    std::optional<std::uint64_t> zip64CompressedSize, zip64UncompressedSize, zip64LocalOffset;
    std::size_t zip64FieldShortBy = 0;
};

struct ZipEnd {
    std::optional<std::uint16_t> disk, directoryDisk, diskEntries, entries;
    std::optional<std::uint32_t> directorySize, directoryOffset;
    std::string comment;
    bool zip64Locator = false;  // a bare locator naming offset 0
    // A ZIP64 end record and its locator; the classic fields are then full unless overridden above.
    bool zip64 = false;
    std::optional<std::uint64_t> zip64RecordOffset, zip64Entries;
    std::optional<std::uint32_t> zip64Signature, zip64Disk;
    std::string leading;  // bytes before the archive; the offsets are written as if they were not there
};

inline std::string deflateRaw(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::uint32_t crcOf(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
    put32(s, static_cast<std::uint32_t>(v));
    put32(s, static_cast<std::uint32_t>(v >> 32));
}

inline std::string zip64Field(std::uint64_t usize, std::uint64_t csize, std::uint64_t offset, std::size_t shortBy) {
    std::string body;
    put64(body, usize);
    put64(body, csize);
    put64(body, offset);
    body.resize(body.size() - shortBy);
    std::string field;
    put16(field, 0x0001);
    put16(field, static_cast<std::uint32_t>(body.size()));
    return field + body;
}

inline std::string buildZip(const std::vector<ZipMember>& members, const ZipEnd& end = {}) {
    std::string out, directory;
    for (const auto& m : members) {
        std::string payload = m.payload ? *m.payload : (m.method == 8 ? deflateRaw(m.data) : m.data);
        std::uint32_t crc = m.crc.value_or(crcOf(m.data));
        std::uint32_t csize = m.compressedSize.value_or(static_cast<std::uint32_t>(payload.size()));
        std::uint32_t usize = m.uncompressedSize.value_or(static_cast<std::uint32_t>(m.data.size()));
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::string& localName = m.localName ? *m.localName : m.name;

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, m.flags);
        put16(out, m.method);
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, csize);
        put32(out, usize);
        put16(out, static_cast<std::uint32_t>(localName.size()));
        put16(out, 0);
        out += localName;
        out += payload;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, m.flags);
        put16(directory, m.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, m.zip64 ? 0xFFFFFFFF : csize);
        put32(directory, m.zip64 ? 0xFFFFFFFF : usize);
        std::string centralExtra = m.centralExtra;
        if (m.zip64)
            centralExtra =
                zip64Field(m.zip64UncompressedSize.value_or(usize), m.zip64CompressedSize.value_or(csize),
                           m.zip64LocalOffset.value_or(m.localOffset.value_or(offset)), m.zip64FieldShortBy) +
                centralExtra;
        put16(directory, static_cast<std::uint32_t>(m.name.size()));
        put16(directory, static_cast<std::uint32_t>(centralExtra.size()));
        put16(directory, m.centralCommentLength.value_or(static_cast<std::uint16_t>(m.centralComment.size())));
        put16(directory, m.diskStart.value_or(0));
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, m.zip64 ? 0xFFFFFFFF : m.localOffset.value_or(offset));
        directory += m.name;
        directory += centralExtra;
        directory += m.centralComment;
    }
    std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    auto count = static_cast<std::uint16_t>(members.size());
    if (end.zip64) {
        std::uint64_t recordOffset = out.size();
        put32(out, end.zip64Signature.value_or(0x06064b50));
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, end.zip64Disk.value_or(0));
        put32(out, end.zip64Disk.value_or(0));
        put64(out, end.zip64Entries.value_or(members.size()));
        put64(out, end.zip64Entries.value_or(members.size()));
        put64(out, directory.size());
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, end.zip64RecordOffset.value_or(recordOffset));
        put32(out, 1);
    }
    if (end.zip64Locator) {
        put32(out, 0x07064b50);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, 1);
    }
    if (end.zip64) count = 0xFFFF;
    put32(out, 0x06054b50);
    put16(out, end.disk.value_or(0));
    put16(out, end.directoryDisk.value_or(0));
    put16(out, end.diskEntries.value_or(end.entries.value_or(count)));
    put16(out, end.entries.value_or(count));
    put32(out, end.directorySize.value_or(end.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory.size())));
    put32(out, end.directoryOffset.value_or(end.zip64 ? 0xFFFFFFFF : directoryOffset));
    put16(out, static_cast<std::uint32_t>(end.comment.size()));
    out += end.comment;
    return end.leading + out;
}

}  // namespace test
