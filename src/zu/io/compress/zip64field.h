#pragma once
// The ZIP64 extended-information field (id 0x0001) of a central-directory header: it holds, in this order,
// the uncompressed size, the compressed size, the local header offset and the starting disk, but only
// those whose classic field is full (0xFFFFFFFF, or 0xFFFF for the disk).
#include <cstdint>
#include <span>

namespace zu::io::compress {

struct Zip64Fields {
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    std::uint32_t diskStart = 0;
};

// Replaces each full classic value in `fields` by the field's 64-bit one. Raises ZipException when one is
// full and the field is missing or too short to hold it.
void applyZip64Field(std::span<const unsigned char> extra, Zip64Fields& fields);

}  // namespace zu::io::compress
