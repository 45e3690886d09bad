// The number texts against printf, which they replace.
#include "base/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The fixed values sit where the digit count changes (9 and 10, 999 and 1000) and at the ends of
// the 32-bit range.
TEST(Digits, AsPrintf) {
    std::vector<std::uint32_t> values = {0,     1,           9,           10,          59,         99,
                                         100,   999,         1000,        2026,        9999,       10000,
                                         65535, 0x80004005u, 0x800B0100u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    // The fixed seed repeats the same values in each run. Shifting by 0 to 31 bits spreads them
    // over short and long numbers.
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<std::uint32_t>(random()) >> (random() % 32));
    for (std::uint32_t value : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "0x%08lX", static_cast<unsigned long>(value));
        ASSERT_EQ(zu::hexCode(value), expected);
        for (int width : {1, 2, 3, 4, 6}) {
            std::snprintf(expected, sizeof expected, "%0*lu", width, static_cast<unsigned long>(value));
            // The bracket shows that the digits are appended. The width is a minimum: 2026 stays
            // "2026" at width 2 and becomes "002026" at width 6.
            std::string text = "[";
            zu::appendDecimal(text, value, static_cast<std::size_t>(width));
            ASSERT_EQ(text, std::string("[") + expected) << value << " " << width;
        }
    }
}

}  // namespace
