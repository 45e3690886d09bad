/*
 * Assembles unsigned integers byte by byte, lowest byte first, so neither alignment nor host byte
 * order matters; callers must make sure that the 2, 4 or 8 bytes exist.
 */
#pragma once
// Little-endian fields of ZIP records.
#include <cstdint>

namespace zu::io::compress::bytes {

inline std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const unsigned char* p) { return le32(p) | (std::uint64_t(le32(p + 4)) << 32); }

}  // namespace zu::io::compress::bytes
