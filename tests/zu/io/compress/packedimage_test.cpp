/*
 * Round-trips byte strings through a pack format built here: a four-byte length followed by a zlib
 * stream, which unpackImage must turn back into the original bytes. The second test damages one
 * good pack in different ways, and each result must come back as nullopt, not as partial data.
 */
#include "zu/io/compress/packedimage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

// Lowest byte first, whatever the host's byte order: 10 becomes 0A 00 00 00.
std::string lengthField(std::uint32_t length) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return out;
}

std::string zlibStream(const std::string& bytes) {
    // compressBound gives the worst case, so compress2 cannot run out of room; it then overwrites
    // size with the true length for the resize.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string pack(const std::string& bytes) {
    return lengthField(static_cast<std::uint32_t>(bytes.size())) + zlibStream(bytes);
}

std::string sampleImage() {
    std::string image = "MZ";
    // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        image.push_back(static_cast<char>((i * 7919) % 251));
    return image;
}

TEST(PackedImage, UnpacksWhatWasPacked) {
    for (const std::string& image : {sampleImage(), std::string(), std::string("x")})
        EXPECT_EQ(zu::io::compress::unpackImage(pack(image)), image);
}

TEST(PackedImage, DamagedPacksAreRefused) {
    const std::string image = sampleImage();
    const std::string good = pack(image);
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
    // substr(4) drops the true length, so in those cases only the declared length is wrong.
    const struct {
        const char* what;
        std::string packed;
    } cases[] = {
        {"empty", ""},
        {"length only", lengthField(10)},
        {"short length field", good.substr(0, 3)},
        {"cut stream", good.substr(0, good.size() - 10)},
        {"bytes after the stream", good + "junk"},
        {"length too small", lengthField(static_cast<std::uint32_t>(image.size() - 1)) + good.substr(4)},
        {"length too large", lengthField(static_cast<std::uint32_t>(image.size() + 1)) + good.substr(4)},
        {"absurd length", lengthField(0xFFFFFFFFu) + good.substr(4)},
        {"flipped bits", flipped},
        {"not zlib at all", lengthField(5) + "hello"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zu::io::compress::unpackImage(c.packed), std::nullopt) << c.what;
}

}  // namespace
