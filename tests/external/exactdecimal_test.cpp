// The exact conversions against the C library's printf and strtold, which are exact for the 80-bit
// format both in glibc and in the MinGW runtime: every text must come out the same.
#include "external/exactdecimal.h"

#include <gtest/gtest.h>

#include <cfloat>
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
#include "longdoublebits.h"

namespace {

using Limits = std::numeric_limits<long double>;

using test::fromBits;

// The ten bytes that carry the value (the rest of the object is padding).
std::string bitsText(long double value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    char out[32];
    std::snprintf(out, sizeof out, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x", bytes[9], bytes[8], bytes[7], bytes[6],
                  bytes[5], bytes[4], bytes[3], bytes[2], bytes[1], bytes[0]);
    return out;
}

// printf's "%.<count-1>Le" taken apart as the conversion gives it.
external::ScientificDigits printfDigits(long double value, int count) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.*Le", count - 1, value);
    external::ScientificDigits out;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.digits.push_back(*p);
    out.exponent = std::atoi(p + 1);
    return out;
}

// Values from every corner of the format: the edges, powers of two and ten, ties at short lengths,
// and seeded random bit patterns of long double (`wide` of them: far from 1 they take long), double and
// float, and long doubles of moderate size, where the codec's numbers live.
std::vector<long double> sampleValues(std::size_t wide, std::size_t narrow) {
    std::vector<long double> values = {0.0L,
                                       Limits::denorm_min(),
                                       2 * Limits::denorm_min(),
                                       3 * Limits::denorm_min(),
                                       Limits::min(),
                                       Limits::min() - Limits::denorm_min(),
                                       Limits::max(),
                                       Limits::epsilon(),
                                       1.0L,
                                       0.1L,
                                       0.5L,
                                       1.5L,
                                       2.5L,
                                       0.125L,
                                       0.375L,
                                       9.5L,
                                       99.5L,
                                       999.5L,
                                       1e17L,
                                       1e18L,
                                       1e21L,
                                       1e40L,
                                       123456789012345678.0L,
                                       1.0L / 3,
                                       2.0L / 3,
                                       0.05L,
                                       0.005L,
                                       0.995L,
                                       9.995L,
                                       static_cast<long double>(DBL_MAX),
                                       static_cast<long double>(DBL_MIN),
                                       static_cast<long double>(DBL_TRUE_MIN),
                                       static_cast<long double>(FLT_MAX),
                                       static_cast<long double>(FLT_TRUE_MIN)};
    for (int e = -16445; e <= 16383; e += 257)
        values.push_back(std::ldexp(1.0L, e));
    for (int e = -4950; e <= 4932; e += 97) {
        long double p = std::pow(10.0L, static_cast<long double>(e));
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0L));
        values.push_back(std::nextafter(p, Limits::infinity()));
    }
    // Dyadic values with few bits: their decimal expansions end early, so short lengths hit exact ties.
    for (int m = 1; m < 400; m += 2)
        for (int k = 1; k < 12; ++k)
            values.push_back(std::ldexp(static_cast<long double>(m), -k));
    std::mt19937_64 random(20261217);
    for (std::size_t i = 0; i < wide; ++i) {
        const std::uint64_t word = random();
        const auto exponent = static_cast<std::uint16_t>(random() % 0xFFFF);  // either sign
        if ((exponent & 0x7FFF) == 0x7FFF) continue;                          // not finite
        values.push_back(fromBits((exponent & 0x7FFF) == 0 ? word >> 1 : word | (std::uint64_t{1} << 63), exponent));
    }
    for (std::size_t i = 0; i < narrow; ++i) {
        const std::uint64_t word = random();
        double d;
        const std::uint64_t dbits = random() % (std::uint64_t{0x7FF} << 52);  // finite
        std::memcpy(&d, &dbits, sizeof d);
        values.push_back(d);
        float f;
        const std::uint32_t fbits = static_cast<std::uint32_t>(random()) % 0x7F800000u;
        std::memcpy(&f, &fbits, sizeof f);
        values.push_back(f);
        values.push_back(std::ldexp(static_cast<long double>(word), static_cast<int>(random() % 160) - 120));
    }
    return values;
}

TEST(ExactDecimal, ScientificDigitsAsPrintf) {
    for (long double value : sampleValues(250, 1200)) {
        for (int count : {1, 2, 3, 9, 17, 18, 21, 40, 81}) {
            const external::ScientificDigits mine = external::scientificDigits(value, count);
            const external::ScientificDigits theirs = printfDigits(value, count);
            ASSERT_EQ(mine.digits, theirs.digits) << bitsText(value) << " with " << count;
            ASSERT_EQ(mine.exponent, theirs.exponent) << bitsText(value) << " with " << count;
        }
    }
}

TEST(ExactDecimal, WholeDigitsAsPrintf) {
    std::vector<long double> values = sampleValues(0, 3000);
    for (int k = 0; k < 200; ++k)
        values.push_back(k + 0.5L);  // ties at the units
    for (long double value : values) {
        if (std::fabs(value) > 1e60L || (value != 0 && std::fabs(value) < 1e-30L))
            continue;  // long runs of digits add nothing
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%.0Lf", std::fabs(value));  // the digits, not the sign
        ASSERT_EQ(external::wholeDigits(value), buffer) << bitsText(value);
    }
    char big[5000];
    std::snprintf(big, sizeof big, "%.0Lf", Limits::max());
    EXPECT_EQ(external::wholeDigits(Limits::max()), big);
}

TEST(ExactDecimal, GeneralTextAsPrintf) {
    std::vector<long double> values = sampleValues(200, 1000);
    for (long double v : {1e-5L, 1e-4L, 0.00012345L, 1e17L, 1e18L, 999999999999999999.5L, 1e-4L * (1 - 1e-19L)})
        values.push_back(v);
    values.push_back(Limits::infinity());
    values.push_back(Limits::quiet_NaN());
    for (std::size_t i = 0, n = values.size(); i < n; ++i)
        values.push_back(-values[i]);
    for (long double value : values) {
        for (int precision : {1, 6, 18}) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, value);
#ifndef _WIN32
            // glibc writes the sign of a NaN; the program keeps its own runtime's text, which has none.
            if (std::isnan(value)) std::snprintf(buffer, sizeof buffer, "nan");
#endif
            ASSERT_EQ(external::generalText(value, precision), buffer) << bitsText(value);
        }
    }
}

void expectSameAsStrtold(const std::string& digits, long exponent) {
    const std::string text = digits + "e" + std::to_string(exponent);
    ASSERT_EQ(bitsText(external::decimalToLongDouble(digits, exponent)), bitsText(std::strtold(text.c_str(), nullptr)))
        << text;
}

// Decimal arithmetic on texts, for the tie cases past 64 bits (not every target has 128-bit integers).
std::string plus(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    for (std::size_t i = a.size(), j = b.size(); i > 0 || j > 0 || carry;) {
        const int sum = carry + (i > 0 ? a[--i] - '0' : 0) + (j > 0 ? b[--j] - '0' : 0);
        out.insert(out.begin(), static_cast<char>('0' + sum % 10));
        carry = sum / 10;
    }
    return out;
}

std::string times(const std::string& a, int factor) {
    std::string out;
    int carry = 0;
    for (std::size_t i = a.size(); i > 0 || carry;) {
        const int product = carry + (i > 0 ? (a[--i] - '0') * factor : 0);
        out.insert(out.begin(), static_cast<char>('0' + product % 10));
        carry = product / 10;
    }
    return out;
}

std::string minusOne(std::string a) {  // a > 0
    std::size_t i = a.size() - 1;
    while (a[i] == '0')
        a[i--] = '9';
    --a[i];
    if (a.size() > 1 && a[0] == '0') a.erase(0, 1);
    return a;
}

TEST(ExactDecimal, DecimalToLongDoubleAsStrtold) {
    const std::vector<std::pair<std::string, long>> table = {
        {"0", 0},
        {"0", -100000},
        {"000", 100000},
        {"1", 0},
        {"1", 4932},
        {"2", 4932},
        {"11897314953572317650", 4913},
        {"11897314953572317651", 4913},
        {"11897314953572317650857593266280071308", 4894},
        {"1", 4933},
        {"1", 100000},
        {"1", -4951},
        {"36451995318824746025", -4970},
        {"18225997659412373012", -4970},
        {"18225997659412373013", -4970},
        {"18225997659412373012", -4971},
        {"1", -4952},
        {"1", -100000},
        {"33621031431120935063", -4951},
        {"33621031431120935062", -4951},
        {"5", -1},
        {"25", -2},
        {"1", -1},
        {"9999999999999999999999999999999999999999", 0},
        {"99999999999999999999999999999999999999991", -41},
        {"18446744073709551615", 0},
        {"18446744073709551617", 0},
        {"18446744073709551619", 0},
        {"36893488147419103231", 0},
        {"1", 22},
        {"1", 27},
        {"1", 28},
        {"17976931348623157", 292},
    };
    for (const auto& [digits, exponent] : table)
        expectSameAsStrtold(digits, exponent);

    std::mt19937_64 random(4127);
    // Ties: odd numbers just past 2^64 lie half-way between neighbours, also when scaled by 2^-j.
    for (int i = 0; i < 3000; ++i) {
        std::string scaled = plus("18446744073709551616", std::to_string(random() | 1));  // 2^64 + odd
        const int j = static_cast<int>(random() % 16);
        for (int k = 0; k < j; ++k)
            scaled = times(scaled, 5);
        expectSameAsStrtold(scaled, -j);
        expectSameAsStrtold(minusOne(scaled), -j);
        expectSameAsStrtold(plus(scaled, "1"), -j);
    }
    // Random digit strings of every length the codec passes (up to 41), over the whole range and beyond.
    for (int i = 0; i < 10000; ++i) {
        std::string digits(1 + random() % 41, '0');
        for (char& c : digits)
            c = static_cast<char>('0' + random() % 10);
        const long exponent =
            i % 20 == 0 ? static_cast<long>(random() % 10200) - 5100 : static_cast<long>(random() % 120) - 60;
        expectSameAsStrtold(digits, exponent);
    }
    // Texts of long doubles, doubles and floats at 17, 18, 21 and 40 digits read back.
    for (long double value : sampleValues(100, 1000)) {
        for (int count : {17, 18, 21, 40}) {
            const external::ScientificDigits d = printfDigits(std::fabs(value), count);
            expectSameAsStrtold(d.digits, d.exponent - count + 1);
        }
    }
}

TEST(ExactDecimal, PowersOfTenAsStrtold) {
    for (long k = 0; k <= 4960; ++k)
        expectSameAsStrtold("1", -k);
}

}  // namespace
