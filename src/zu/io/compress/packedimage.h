#pragma once
// A file image carried packed in the program: its length (4 bytes, little-endian), then the bytes as one
// zlib stream. Packed at build time by src/installer/resources/packimage.py.
#include <optional>
#include <string>
#include <string_view>

namespace zu::io::compress {

// The image; nullopt when `packed` is damaged: short, not one whole zlib stream, bytes after it, or a
// length other than the one recorded.
std::optional<std::string> unpackImage(std::string_view packed);

}  // namespace zu::io::compress
