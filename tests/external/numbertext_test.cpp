// The codec's number texts against the same rules carried out with the C library's printf, strtold and
// pow, on many values: the texts sent to the movie must not change by a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "external/externalinterfaceserializer.h"
#include "external/runtimepow.h"
#include "longdoublebits.h"

namespace {

// 10^-k as the program's runtime computes it with powl; glibc's powl rounds differently.
long double runtimePow(int k) {
#ifdef _WIN32
    return std::pow(10.0L, static_cast<long double>(-k));
#else
    return external::runtimeTenToMinus(static_cast<unsigned>(k));
#endif
}

// The two-decimal form as printf and the runtime's pow give it.
std::string referenceFormat(long double value) {
    std::string out;
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    if (std::isinf(value)) return out + "inf";
    if (value == 0) return "0.00";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.20Le", value);
    const int p = std::atoi(std::strchr(buffer, 'e') + 1);
    value += 0.5L * runtimePow(2 + std::max(0, -p));
    std::snprintf(buffer, sizeof buffer, "%.20Le", value);
    std::string digits;
    for (const char* c = buffer; *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') digits.push_back(*c);
    digits.resize(17);
    digits.resize(64, '0');  // positions past the 17th read as "0"
    const int q = std::atoi(std::strchr(buffer, 'e') + 1);
    if (std::abs(q) < 10) {
        if (q >= 0) return out + digits.substr(0, q + 1) + "." + digits.substr(q + 1, 2);
        const int zeros = std::min(2, -q - 1);
        return out + "0." + std::string(zeros, '0') + digits.substr(0, 2 - zeros);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", q < 0 ? '-' : '+', std::abs(q));
    return out + digits.substr(0, 1) + "." + digits.substr(1, 2) + exponent;
}

using test::fromBits;

#ifdef _WIN32
TEST(NumberText, TenToMinusAsTheRuntimesPow) {
    for (unsigned k = 0; k <= 4960; ++k) {
        const long double mine = external::runtimeTenToMinus(k);
        const long double theirs = std::pow(10.0L, -static_cast<long double>(k));
        ASSERT_EQ(std::memcmp(&mine, &theirs, 10), 0) << k;
    }
}
#endif

TEST(NumberText, TwoDecimalFormAsTheCLibrary) {
    std::vector<long double> values = {0.0L,
                                       -0.0L,
                                       0.005L,
                                       0.004999999999L,
                                       0.015L,
                                       0.025L,
                                       0.995L,
                                       9.995L,
                                       99.995L,
                                       999999999.995L,
                                       9999999999.5L,
                                       1e10L,
                                       1.5e-11L,
                                       0.001L,
                                       std::numeric_limits<long double>::max(),
                                       std::numeric_limits<long double>::min(),
                                       std::numeric_limits<long double>::denorm_min(),
                                       std::numeric_limits<long double>::infinity(),
                                       std::numeric_limits<long double>::quiet_NaN()};
    // Values at and next to the two-decimal half-way points, where the addition decides the text.
    for (int k = 0; k < 4000; ++k) {
        const long double tie = (2 * k + 1) / 200.0L;
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0L));
        values.push_back(std::nextafter(tie, 1e9L));
    }
    for (int e = -4950; e <= 4932; e += 7)
        values.push_back(std::pow(10.0L, static_cast<long double>(e)));
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t word = random() | (std::uint64_t{1} << 63);
        const int scale =
            i % 10 == 0 ? static_cast<int>(random() % 32000) - 16000 : static_cast<int>(random() % 140) - 100;
        values.push_back(std::ldexp(fromBits(word, 16383), scale));  // [1, 2) scaled
        double d;
        const std::uint64_t bits = random();
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    for (std::size_t i = 0, n = values.size(); i < n; ++i)
        values.push_back(-values[i]);
    for (long double value : values)
        ASSERT_EQ(external::formatNumber(value), referenceFormat(value)) << static_cast<double>(value);
}

TEST(NumberText, ConversionAsStrtold) {
    // Up to 40 significant digits the conversion is strtold's on the whole text.
    std::mt19937_64 random(78);
    std::vector<std::string> texts = {"0",
                                      "0.0",
                                      "1",
                                      "0.1",
                                      "1e4932",
                                      "1.18973149535723176502e4932",
                                      "1.18973149535723176508e4932",
                                      "1e4933",
                                      "3.6451995318824746e-4951",
                                      "1.8225997659412373e-4951",
                                      "1.8225997659412374e-4951",
                                      "1e-4952",
                                      "18446744073709551617",
                                      "18446744073709551617.0",
                                      "0.000000000000000000001"};
    for (int i = 0; i < 20000; ++i) {
        std::string digits(1 + random() % 40, '0');
        for (char& c : digits)
            c = static_cast<char>('0' + random() % 10);
        const std::size_t point = random() % (digits.size() + 1);
        std::string text = digits.substr(0, point) + "." + digits.substr(point);
        if (text == ".") continue;
        if (i % 2 == 0) text += "e" + std::to_string(static_cast<long>(random() % 10000) - 5000);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const long double mine = external::toFloat(text);
        const long double theirs = std::strtold(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&mine, &theirs, 10), 0) << text;
    }
}

// Decimal digits of a whole number times `factor`, for exact half-way texts of any length.
std::string timesSmall(const std::string& digits, unsigned factor) {
    std::string out;
    unsigned carry = 0;
    for (std::size_t i = digits.size(); i > 0 || carry;) {
        const unsigned product = carry + (i > 0 ? static_cast<unsigned>(digits[--i] - '0') * factor : 0);
        out.insert(out.begin(), static_cast<char>('0' + product % 10));
        carry = product / 10;
    }
    return out;
}

// Half-way points between neighbours at the precision of float, double and long double, written out in
// full (digits past the fortieth included) and then continued: by zeros only (nothing but the tie, or the
// exact value), by zeros and a last 1 (just above), or with the last digit lowered and nines after it (just
// below). Only the 64-bit significand has to round: the tie to the even neighbour, the others to the
// nearer; float and double half-way points are themselves long doubles and must come back exactly.
TEST(NumberText, LongTextsRoundAtEveryPrecisionWhateverTheDroppedDigits) {
    struct Precision {
        const char* name;
        int bits;
    };
    const long double seeds[] = {1.0L, 0.1L, 3.0L / 7, 1e-30L, 1e30L, 12345.678L, 0.75L, 1.8446744073709551616e19L};
    for (const Precision& precision : {Precision{"float", 24}, Precision{"double", 53}, Precision{"long double", 64}}) {
        for (const long double seed : seeds) {
            int binaryExponent = 0;
            const long double fraction = std::frexp(seed, &binaryExponent);
            const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, precision.bits));
            const int ulpExponent = binaryExponent - precision.bits;
            for (const std::uint64_t m : {significand, significand + 1}) {
                // (2m + 1) x 2^(ulpExponent - 1), as decimal digits x 10^exponent.
                std::string digits = timesSmall(std::to_string(m), 2);  // 2m + 1 may pass 64 bits
                ++digits.back();
                long exponent = 0;
                for (int k = ulpExponent - 1; k < 0; ++k, --exponent)
                    digits = timesSmall(digits, 5);
                for (int k = 0; k < ulpExponent - 1; ++k)
                    digits = timesSmall(digits, 2);
                const long double lower = std::ldexp(static_cast<long double>(m), ulpExponent);
                const long double upper = std::ldexp(static_cast<long double>(m + 1), ulpExponent);
                const bool exact = precision.bits < 64;
                const long double half = exact ? std::ldexp(static_cast<long double>(2 * m + 1), ulpExponent - 1) : 0;
                const long double tie = exact ? half : m % 2 == 0 ? lower : upper;

                std::string below = digits;
                for (std::size_t i = below.size(); i-- > 0;) {  // digits - 1, never all zero
                    if (below[i] != '0') {
                        --below[i];
                        break;
                    }
                    below[i] = '9';
                }
                const std::string zeros(30, '0'), nines(30, '9');
                struct Text {
                    std::string digits;
                    long exponent;
                    long double expected;
                };
                for (const Text& t : {Text{digits, exponent, tie}, Text{digits + zeros, exponent - 30, tie},
                                      Text{digits + zeros + "1", exponent - 31, exact ? half : upper},
                                      Text{below + nines, exponent - 30, exact ? half : lower}}) {
                    // Whole digits with an exponent, and the same with a point after the first digit.
                    const std::string plain = t.digits + "e" + std::to_string(t.exponent);
                    const std::string pointed = t.digits.substr(0, 1) + "." + t.digits.substr(1) + "e" +
                                                std::to_string(t.exponent + static_cast<long>(t.digits.size()) - 1);
                    for (const std::string& text : {plain, pointed}) {
                        SCOPED_TRACE(testing::Message() << precision.name << ": " << text);
                        EXPECT_EQ(external::toFloat(text), t.expected);
                        EXPECT_EQ(external::toFloat("-" + text), -t.expected);
                    }
                }
                // Past every digit the conversion keeps: the zeros are still nothing, the last 1 still counts.
                const std::string many(12000, '0');
                EXPECT_EQ(external::toFloat(digits + many + "e" + std::to_string(exponent - 12000)), tie)
                    << precision.name << " " << digits;
                EXPECT_EQ(external::toFloat(digits + many + "1e" + std::to_string(exponent - 12001)),
                          exact ? half : upper)
                    << precision.name << " " << digits;
            }
        }
    }
}

}  // namespace
