/*
 * Turns a member's stored name into UTF-8. decodeEntryName walks the extra fields for a Unicode
 * path that still matches the raw name, then keeps the raw bytes if isValidUtf8 accepts them, and
 * otherwise converts them through the code page table with cp437ToUtf8. That last step has a
 * result for every byte, so a badly encoded name raises no error.
 */
#include "zu/io/compress/zipnames.h"

#include <zlib.h>

namespace zu::io::compress {

namespace {

// Code page 437, bytes 0x80..0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Has no four-byte form, which is enough because its caller passes char16_t table values without
// surrogates. For example 0x00E9 becomes C3 A9 and 0x2592 becomes E2 96 92.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) {
    // Widening before the shift matters: as an int, p[3] << 24 would push a high top bit into the
    // sign.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte (0x80..0xBF) in lead position ends here, as does any byte from
            // 0xF8 up.
            return false;
        }
        // Text cut off in mid-character is refused here, before text[i + k] could read past its
        // end.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below kMin[1] = 0x80, and ED A0 80 decodes to the surrogate 0xD800,
        // so both are refused.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, 0x82 would be negative and pass for ASCII. Unsigned, it takes
        // table index 2, which is 0x00E9.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else
            appendUtf8(out, kCp437High[c - 0x80]);
    }
    return out;
}

std::string decodeEntryName(std::string_view raw, std::uint16_t flags, std::span<const unsigned char> extra) {
    // The Unicode path field (0x7075) counts only while it still belongs to this name (CRC of the raw name).
    std::size_t p = 0;
    while (extra.size() - p >= 4) {
        std::uint16_t id = le16(extra.data() + p);
        std::uint16_t len = le16(extra.data() + p + 2);
        if (len > extra.size() - p - 4) break;
        const unsigned char* body = extra.data() + p + 4;
        // The body is a version byte, a four-byte CRC and then the name, hence at least 5 bytes
        // before the CRC may be read.
        if (id == 0x7075 && len >= 5 && body[0] == 1) {
            auto crc = static_cast<std::uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
            std::string_view name(reinterpret_cast<const char*>(body + 5), len - 5u);
            if (le32(body + 1) == crc && isValidUtf8(name)) return std::string(name);
        }
        // A Unicode path that fails its CRC or UTF-8 test is passed over, and the search goes on
        // with the next field.
        p += 4u + len;
    }
    // With flag bit 11 the name is UTF-8 by declaration; without it, valid UTF-8 is still far likelier than
    // code page 437 text that happens to decode as UTF-8. Invalid UTF-8 under bit 11 falls back the same way.
    (void)flags;
    if (isValidUtf8(raw)) return std::string(raw);
    return cp437ToUtf8(raw);
}

}  // namespace zu::io::compress
