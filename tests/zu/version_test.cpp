/*
 * Pins down how version texts are split, compared and turned into numbers. Parts present on both
 * sides are expected to compare as text, while the extra trailing parts of the longer version
 * count by their integer value. The comparison table and the integer table therefore belong
 * together: a change to number parsing can also change which versions are equal.
 */
#include "zu/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the sign of a comparison matters, so any size of result is folded to -1, 0 or 1.
int sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
    const char* self;
    const char* other;
    int expected;  // sign of compare
};

class VersionCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(VersionCompare, GivesTheExpectedSignBothWays) {
    const CompareCase& c = GetParam();
    zu::Version v(c.self);
    // The other side is given once as plain text and once as a version object, and equality must
    // agree with a comparison result of zero.
    EXPECT_EQ(sign(v.compare(c.other)), c.expected) << c.self << " vs " << c.other;
    EXPECT_EQ(sign(v.compare(zu::Version(c.other))), c.expected);
    EXPECT_EQ(v.equals(c.other), c.expected == 0);
    EXPECT_EQ(v.equals(zu::Version(c.other)), c.expected == 0);
}

// Shared parts go by text: 4.2.10 sorts below 4.2.9 because "1" comes before "9", and the byte C3
// sorts above "z". Extra parts decide only when their value isn't zero: 1.0.a equals 1.0 since "a"
// gives 0, while 4.2 is below 4.2. -3 because even a negative value makes the longer version the
// greater one.
INSTANTIATE_TEST_SUITE_P(Table, VersionCompare,
                         testing::Values(CompareCase{"1.0", "1.0", 0}, CompareCase{"1.0", "1.0.0", 0},
                                         CompareCase{"1.0", "1", 0}, CompareCase{"1.0", "1.0.1", -1},
                                         CompareCase{"1.0.1", "1.0", 1}, CompareCase{"1.0.a", "1.0", 0},
                                         CompareCase{"1.0.05", "1.0", 1}, CompareCase{"4.2.10", "4.2.9", -1},
                                         CompareCase{"10", "9", -1}, CompareCase{"", "0", -1},
                                         CompareCase{"1.10", "1.9", -1}, CompareCase{"1000", "4.2", -1},
                                         CompareCase{"1000", "0", 1}, CompareCase{"4.2.1", "4.2.1.0", 0},
                                         CompareCase{"4.2.1", "4.2.0", 1}, CompareCase{"4.2", "4.2.0x0", 0},
                                         CompareCase{"4.2", "4.2.0x1", -1}, CompareCase{"4.2", "4.2. -3", -1},
                                         CompareCase{"4.2", "4.2.0b", 0}, CompareCase{"4.2.+0o7", "4.2", 1},
                                         CompareCase{"1.2", "1.2.0.0.0", 0}, CompareCase{"1.2", "1.2.0.0.1", -1},
                                         CompareCase{"1.A", "1.a", -1}, CompareCase{"1.\xC3\xA9", "1.z", 1}));

TEST(Version, SplitKeepsEveryPieceUntrimmed) {
    using V = std::vector<std::string>;
    // There is one piece more than there are dots, so an empty text still gives one empty piece.
    EXPECT_EQ(zu::Version::split(""), V{""});
    EXPECT_EQ(zu::Version::split("4.2."), (V{"4", "2", ""}));
    EXPECT_EQ(zu::Version::split("1..2"), (V{"1", "", "2"}));
    EXPECT_EQ(zu::Version::split(" 1 . 2 "), (V{" 1 ", " 2 "}));
    EXPECT_EQ(zu::Version(".").parts(), (V{"", ""}));
}

TEST(Version, KeepsItsOwnText) {
    std::string text = "4.2.1";
    zu::Version v(text);
    text = "9";
    EXPECT_EQ(v.text(), "4.2.1");
    EXPECT_EQ(v.parts(), (std::vector<std::string>{"4", "2", "1"}));
}

struct IntegerCase {
    const char* part;
    long long value;
};

TEST(Version, IntegerValueOfATrailingPart) {
    // Leading blanks are skipped and the last of several signs counts, so "+-+4" is 4 and "--4" is
    // -4. A blank after the sign, or a prefix without a valid digit, gives 0. Text after the
    // digits is ignored, and a number too large stops at the largest long long.
    const IntegerCase cases[] = {
        {"", 0},      {"0", 0},    {"7", 7},     {"05", 5},    {"  \t12x", 12},
        {"-3", -3},   {"+-+4", 4}, {"--4", -4},  {"0x1f", 31}, {"0XFF", 255},
        {"0b101", 5}, {"0B2", 0},  {"0o17", 15}, {"0o8", 0},   {"0x", 0},
        {"a", 0},     {"1a", 1},   {" - 5", 0},  {"0 5", 0},   {"99999999999999999999999", 9223372036854775807LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zu::Version::integerValue(c.part), c.value) << '"' << c.part << '"';
}

}  // namespace
