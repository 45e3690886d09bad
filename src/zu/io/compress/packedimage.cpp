#include "zu/io/compress/packedimage.h"

#include <zlib.h>

#include <cstdint>

namespace zu::io::compress {

namespace {

// No image this program carries comes near this; a damaged length must not ask for gigabytes.
constexpr std::uint32_t kLargestImage = 64u << 20;

}  // namespace

std::optional<std::string> unpackImage(std::string_view packed) {
    if (packed.size() < 4) return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(packed[i]);
    if (length > kLargestImage) return std::nullopt;
    packed.remove_prefix(4);

    // One byte more than recorded, so an image that is longer than it claims shows as such.
    std::string image(length + 1, '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(image.data());
    stream.avail_out = static_cast<uInt>(image.size());
    int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == length;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    image.resize(length);
    return image;
}

}  // namespace zu::io::compress
