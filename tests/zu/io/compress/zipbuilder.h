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
    std::optional<std::string> localName;     // a different name in the local header
    std::optional<std::string> payload;       // raw member data instead of the (compressed) data
    std::string centralComment;                      // the member's comment in the central directory
    std::optional<std::uint16_t> centralCommentLength;  // a different comment length than written
};

struct ZipEnd {
    std::optional<std::uint16_t> disk, directoryDisk, diskEntries, entries;
    std::optional<std::uint32_t> directorySize, directoryOffset;
    std::string comment;
    bool zip64Locator = false;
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
        put32(directory, csize);
        put32(directory, usize);
        put16(directory, static_cast<std::uint32_t>(m.name.size()));
        put16(directory, static_cast<std::uint32_t>(m.centralExtra.size()));
        put16(directory, m.centralCommentLength.value_or(static_cast<std::uint16_t>(m.centralComment.size())));
        put16(directory, m.diskStart.value_or(0));
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, m.localOffset.value_or(offset));
        directory += m.name;
        directory += m.centralExtra;
        directory += m.centralComment;
    }
    std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    if (end.zip64Locator) {
        put32(out, 0x07064b50);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, 1);
    }
    auto count = static_cast<std::uint16_t>(members.size());
    put32(out, 0x06054b50);
    put16(out, end.disk.value_or(0));
    put16(out, end.directoryDisk.value_or(0));
    put16(out, end.diskEntries.value_or(end.entries.value_or(count)));
    put16(out, end.entries.value_or(count));
    put32(out, end.directorySize.value_or(static_cast<std::uint32_t>(directory.size())));
    put32(out, end.directoryOffset.value_or(directoryOffset));
    put16(out, static_cast<std::uint32_t>(end.comment.size()));
    out += end.comment;
    return out;
}

}  // namespace test
