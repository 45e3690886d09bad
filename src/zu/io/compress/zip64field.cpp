/*
 * Finds the ZIP64 field among a member's extra fields and widens, in place, those classic values
 * that are full. The four full-tests are taken once and then decide both the required length and
 * which values are read, so the reads must keep the order of the field's layout.
 */
#include "zu/io/compress/zip64field.h"

#include "zu/io/compress/zipbytes.h"
#include "zu/io/compress/zipexception.h"

namespace zu::io::compress {

namespace {

constexpr std::uint16_t kZip64FieldId = 0x0001;
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;
constexpr std::uint16_t kFull16 = 0xFFFF;

std::span<const unsigned char> findField(std::span<const unsigned char> extra) {
    std::size_t p = 0;
    while (extra.size() - p >= 4) {
        std::uint16_t id = bytes::le16(extra.data() + p);
        std::size_t len = bytes::le16(extra.data() + p + 2);
        // Since len must fit in what follows the four-byte header, p never passes extra.size() and
        // the subtraction in the loop condition cannot wrap.
        if (len > extra.size() - p - 4) break;
        if (id == kZip64FieldId) return extra.subspan(p + 4, len);
        p += 4 + len;
    }
    return {};
}

}  // namespace

void applyZip64Field(std::span<const unsigned char> extra, Zip64Fields& fields) {
    bool size = fields.uncompressedSize == kFull32, compressed = fields.compressedSize == kFull32,
         offset = fields.localHeaderOffset == kFull32, disk = fields.diskStart == kFull16;
    if (!size && !compressed && !offset && !disk) return;

    std::span<const unsigned char> field = findField(extra);
    // With only the uncompressed size and the offset full, 16 bytes are needed and the offset is
    // read at byte 8.
    std::size_t needed = (size ? 8 : 0) + (compressed ? 8 : 0) + (offset ? 8 : 0) + (disk ? 4 : 0);
    // A full classic value without its 64-bit one leaves the member's place or size unknown.
    if (field.size() < needed) throw ZipException("ZIP central directory is corrupt");
    const unsigned char* p = field.data();
    auto take64 = [&] {
        std::uint64_t v = bytes::le64(p);
        p += 8;
        return v;
    };
    if (size) fields.uncompressedSize = take64();
    if (compressed) fields.compressedSize = take64();
    if (offset) fields.localHeaderOffset = take64();
    if (disk) fields.diskStart = bytes::le32(p);
}

}  // namespace zu::io::compress
