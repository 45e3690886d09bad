/*
 * Checks the percent-encoding of query text byte by byte over all 256 values, then on whole
 * strings.
 */
#include "zu/search/queryencoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(QueryEncoding, KeepsTheUnreservedSetAndEncodesEveryOtherByteInLowercaseHex) {
    const std::string kept = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.!~*'();/?:@&=+$,%";
    for (int b = 0; b < 256; ++b) {
        std::string in(1, static_cast<char>(b));
        char hex[4];
        // A percent sign, two hex digits and the terminator fill the four characters exactly: byte
        // 10 gives "%0a".
        std::snprintf(hex, sizeof hex, "%%%02x", b);
        std::string expected = kept.find(static_cast<char>(b)) != std::string::npos && b != 0 ? in : hex;
        EXPECT_EQ(zu::search::encodeQuery(in), expected) << "byte " << b;
    }
}

// A percent sign passes through unchanged, so "100% sure" becomes "100%%20sure". UTF-8 text is
// encoded per byte, and the explicit length keeps the NUL inside the last input.
TEST(QueryEncoding, Examples) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"cats and dogs", "cats%20and%20dogs"},
        {"a\"#<>[]\\^`{|}b", "a%22%23%3c%3e%5b%5d%5c%5e%60%7b%7c%7db"},
        {"100% sure?x=1&y=2", "100%%20sure?x=1&y=2"},
        {"caf\xC3\xA9", "caf%c3%a9"},
        {std::string("nul\0end", 7), "nul%00end"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zu::search::encodeQuery(in), out) << in;
}

}  // namespace
