#pragma once
// Member names to UTF-8. The format's default encoding is code page 437; flag bit 11 or a Unicode path
// extra field marks UTF-8. Tools on Unix often store UTF-8 without saying so, so valid UTF-8 is kept.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zu::io::compress {

bool isValidUtf8(std::string_view text);
std::string cp437ToUtf8(std::string_view text);
// `raw` is the stored name, `extra` the central directory's extra fields of the member.
std::string decodeEntryName(std::string_view raw, std::uint16_t flags, std::span<const unsigned char> extra);

}  // namespace zu::io::compress
