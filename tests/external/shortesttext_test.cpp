/*
 * Compares external::shortestText with std::to_chars, character for character, for both double and
 * float. Chosen edge cases and random values go through expectSameAsReference, while two tables
 * pin literal texts that do not depend on the library under the reference. The random tests use
 * fixed seeds, so a failing value comes back on the next run.
 */
#include "external/shortesttext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The reference: the standard's shortest form, which the codec's texts have always been.
template <typename T>
std::string reference(T value) {
    // A double's shortest form needs at most 24 characters, as in -2.2250738585072014e-308, so the
    // buffer cannot run out and result.ec is not looked at.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator; the end pointer gives the length.
    return std::string(buffer, result.ptr);
}

// Bits must be at least as wide as T, because sizeof(T) bytes are copied out of it.
template <typename T, typename Bits>
T fromBits(Bits bits) {
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename T>
void expectSameAsReference(T value) {
    // Comparing texts tells -0 from 0, which comparing the numbers would not. A failure leaves
    // this helper but not the caller's loop, and hexfloat shows the exact value that failed.
    ASSERT_EQ(external::shortestText(value), reference(value)) << std::hexfloat << static_cast<double>(value);
}

template <typename T>
std::vector<T> edgeCases() {
    using L = std::numeric_limits<T>;
    std::vector<T> cases = {T(0),
                            -T(0),
                            L::min(),
                            L::max(),
                            L::lowest(),
                            L::denorm_min(),
                            -L::denorm_min(),
                            L::epsilon(),
                            T(1),
                            T(-1),
                            T(0.1),
                            T(0.2),
                            T(0.3),
                            T(1) / T(3),
                            T(2) / T(3),
                            T(1e-5),
                            T(1e-6),
                            T(1e-7),
                            T(123456.0),
                            T(1234567.0),
                            T(9.5),
                            T(0.5),
                            T(100),
                            T(1000),
                            T(10000),
                            T(100000),
                            T(1e15),
                            T(1e16),
                            T(1e17),
                            T(1e21),
                            T(1e22),
                            T(9007199254740993.0),
                            T(3.14159265358979323846)};
    // Powers of two (the narrow gap below them) and of ten across the whole range, with neighbours.
    for (int e = L::min_exponent - L::digits; e <= L::max_exponent - 1; ++e)
        cases.push_back(std::ldexp(T(1), e));
    // For double this runs from 1e-323, well inside the subnormals, to 1e308.
    for (int e = L::min_exponent10 - L::digits10 - 1; e <= L::max_exponent10; ++e) {
        T p = static_cast<T>(std::pow(10.0L, e));
        cases.push_back(p);
        cases.push_back(std::nextafter(p, T(0)));
        cases.push_back(std::nextafter(p, L::infinity()));
    }
    // Whole numbers with many digits, where the fixed form shows the exact binary value.
    for (T v = T(1); v < T(1e30); v *= T(7.3)) {
        // The third survives while v is small. From 2^52 on, doubles lie at least 1 apart, so it
        // rounds away and a plain whole number is left.
        cases.push_back(std::nearbyint(v) + T(1) / T(3));
        cases.push_back(std::nextafter(v, T(0)));
    }
    std::vector<T> withSigns;
    for (T v : cases) {
        withSigns.push_back(v);
        withSigns.push_back(-v);
    }
    return withSigns;
}

TEST(ShortestText, EdgeCasesMatchTheStandardFormForDouble) {
    for (double v : edgeCases<double>())
        expectSameAsReference(v);
}

TEST(ShortestText, EdgeCasesMatchTheStandardFormForFloat) {
    for (float v : edgeCases<float>())
        expectSameAsReference(v);
}

TEST(ShortestText, InfinitiesAndNotANumber) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(external::shortestText(c.value), c.text);
        EXPECT_EQ(external::shortestText(static_cast<float>(c.value)), c.text);
        EXPECT_EQ(external::shortestText(c.value), reference(c.value));
    }
}

// The shorter of fixed and scientific wins, and a tie goes to fixed: 10000 and 1e+04 both take
// five characters, so 10000 stays, while 100000 takes six and becomes 1e+05. Likewise 0.001 stays
// but 0.0001 turns into 1e-04.
TEST(ShortestText, KnownTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1, "0.1"},      {1e5, "1e+05"},          {1e4, "10000"},   {1e21, "1e+21"},
                 {1e-7, "1e-07"},   {0.0001, "1e-04"},       {0.001, "0.001"}, {123.456, "123.456"},
                 {1e100, "1e+100"}, {-2.5e-300, "-2.5e-300"}};
    for (const auto& c : cases)
        EXPECT_EQ(external::shortestText(c.value), c.text);
}

// Random bit patterns cover every exponent alike; random whole numbers and decimal-looking values
// cover the fixed forms that bit patterns rarely reach.
TEST(ShortestText, RandomDoublesMatchTheStandardForm) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 150000; ++i) {
        double v = fromBits<double>(random());
        // Both NaN texts are pinned in InfinitiesAndNotANumber; infinities are not skipped.
        if (std::isnan(v)) continue;
        expectSameAsReference(v);
    }
    // Drawing the exponent evenly spreads the values over magnitudes from 1e-12 to 1e23, around
    // both switches between fixed and scientific.
    std::uniform_real_distribution<double> exponent(-12, 23);
    for (int i = 0; i < 25000; ++i)
        expectSameAsReference(std::pow(10.0, exponent(random)));
    // The random shift varies the length from 64 significant bits down to one, so small whole
    // numbers turn up as well as ones too long for a double to hold exactly.
    for (int i = 0; i < 25000; ++i)
        expectSameAsReference(static_cast<double>(random() >> (random() % 64)));
}

TEST(ShortestText, RandomFloatsMatchTheStandardForm) {
    std::mt19937 random(20261216);
    for (int i = 0; i < 150000; ++i) {
        // The generator's result type may be wider than 32 bits; the cast makes Bits exactly as
        // wide as float.
        float v = fromBits<float>(static_cast<std::uint32_t>(random()));
        if (std::isnan(v)) continue;
        expectSameAsReference(v);
    }
    std::uniform_real_distribution<float> exponent(-12, 23);
    for (int i = 0; i < 25000; ++i)
        expectSameAsReference(std::pow(10.0f, exponent(random)));
}

}  // namespace
