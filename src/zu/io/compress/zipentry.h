#pragma once
// One member of an archive as its central directory describes it.
#include <cstdint>
#include <string>

namespace zu::io::compress {

struct ZipEntry {
    std::string name;  // UTF-8, as stored (with "/" as the folder separator by convention)
    std::uint16_t flags = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflate; others are refused when the member is opened
    std::uint32_t crc32 = 0;
    // 64-bit: ZIP64 archives hold members and offsets past 4 GiB.
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;  // in the file, data before the archive counted
    // End of the bytes this member may occupy: the next member's header or the central directory.
    std::uint64_t regionEnd = 0;

    bool isDirectory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
    bool isEncrypted() const { return (flags & 0x0001) != 0; }
};

}  // namespace zu::io::compress
