#include "external/exactdecimal.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <utility>

#include "external/bigunsigned.h"

namespace external {
namespace {

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "the x87 80-bit long double");

constexpr int kExponentBias = 16383;
constexpr long kLowestBit = -16445;  // the power of two of the smallest subnormal
constexpr long kHighestBit = 16383;  // the power of two of the top bit of the largest finite value

// The layout of the 80-bit format (little-endian): 64 mantissa bits with an explicit integer bit, then
// the sign and 15 exponent bits.
struct Bits {
    std::uint64_t mantissa = 0;
    std::uint16_t signAndExponent = 0;
};

Bits bitsOf(long double value) {
    Bits bits;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    std::memcpy(&bits.mantissa, bytes, 8);
    std::memcpy(&bits.signAndExponent, bytes + 8, 2);
    return bits;
}

long double fromBits(std::uint64_t mantissa, std::uint16_t signAndExponent) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &mantissa, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

long double infinity() { return fromBits(std::uint64_t{1} << 63, 0x7FFF); }

// All decimal digits of a finite value's magnitude: value = digits x 10^exponent exactly.
struct ExactDecimal {
    std::string digits;
    long exponent = 0;
};

ExactDecimal exactDecimal(long double value) {
    const Bits bits = bitsOf(value);
    std::uint64_t mantissa = bits.mantissa;
    const int biased = bits.signAndExponent & 0x7FFF;
    long power = (biased == 0 ? 1 : biased) - kExponentBias - 63;
    if (mantissa == 0) return {"0", 0};
    while ((mantissa & 1) == 0) {  // fewer factors of five below
        mantissa >>= 1;
        ++power;
    }
    BigUnsigned whole(mantissa);
    if (power >= 0) {
        whole.shiftLeft(static_cast<std::size_t>(power));
        return {whole.toDecimal(), 0};
    }
    // m / 2^k = m x 5^k / 10^k
    whole.multiplyByPowerOfFive(static_cast<unsigned>(-power));
    return {whole.toDecimal(), power};
}

void multiplyByPowerOfTen(BigUnsigned& value, long exponent) {
    value.multiplyByPowerOfFive(static_cast<unsigned>(exponent));
    value.shiftLeft(static_cast<std::size_t>(exponent));
}

// Whether dropping digits from `cut` on (followed by more that are not all zero when `sticky`) rounds
// the kept ones up: to nearest, ties to the even digit.
bool roundsUp(const std::string& digits, std::size_t cut, bool sticky = false) {
    if (cut >= digits.size() || digits[cut] < '5') return false;
    if (digits[cut] > '5' || sticky || digits.find_first_not_of('0', cut + 1) != std::string::npos) return true;
    return cut > 0 && (digits[cut - 1] - '0') % 2 == 1;
}

constexpr std::uint32_t kBillion = 1000000000;

// floor(numerator / denominator) for a quotient below 2^30; the remainder stays in numerator.
std::uint32_t divideSmallQuotient(BigUnsigned& numerator, const BigUnsigned& denominator) {
    // The top 32 bits of the divisor, rounded up, give an estimate that is never too large and at most
    // two short; below 33 bits the division is exact.
    const std::size_t bits = denominator.bitLength();
    const std::size_t low = bits > 32 ? bits - 32 : 0;
    const std::uint64_t divisorTop = denominator.bitsFrom(low) + (low > 0 ? 1 : 0);
    std::uint64_t quotient = numerator.bitsFrom(low) / divisorTop;
    BigUnsigned product = denominator;
    product.multiplyAdd(static_cast<std::uint32_t>(quotient));
    numerator.subtract(product);
    for (; compare(numerator, denominator) >= 0; ++quotient)
        numerator.subtract(denominator);
    return static_cast<std::uint32_t>(quotient);
}

// Adds one unit in the last place; true when it carried out of the first digit (all nines).
bool increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// (whole + a fraction that is not zero when `sticky`) x 2^power, rounded to the format.
long double rounded(const BigUnsigned& whole, long power, bool sticky) {
    const long top = static_cast<long>(whole.bitLength()) - 1 + power;
    if (top > kHighestBit) return infinity();
    long lowest = top - 63 < kLowestBit ? kLowestBit : top - 63;
    std::uint64_t mantissa;
    if (lowest < power) {  // fewer than 64 bits: exact
        mantissa = whole.bitsFrom(0) << (power - lowest);
    } else {
        const std::size_t cut = static_cast<std::size_t>(lowest - power);
        mantissa = whole.bitsFrom(cut);
        const bool half = cut > 0 && whole.bit(cut - 1);
        const bool beyond = sticky || (cut > 1 && whole.anyBitBelow(cut - 1));
        if (half && (beyond || (mantissa & 1) != 0)) {
            if (++mantissa == 0) {  // carried into a new top bit
                mantissa = std::uint64_t{1} << 63;
                ++lowest;
            }
        }
    }
    if (mantissa == 0) return 0;
    if (lowest + 63 > kHighestBit) return infinity();
    const bool normal = (mantissa >> 63) != 0;
    return fromBits(mantissa, static_cast<std::uint16_t>(normal ? lowest + 63 + kExponentBias : 0));
}

}  // namespace

ScientificDigits scientificDigits(long double value, int count) {
    const Bits bits = bitsOf(value);
    ScientificDigits out;
    if (bits.mantissa == 0) {
        out.digits.assign(static_cast<std::size_t>(count), '0');
        return out;
    }
    const int biased = bits.signAndExponent & 0x7FFF;
    const long power = (biased == 0 ? 1 : biased) - kExponentBias - 63;
    // value = numerator / denominator, then scaled by a power of ten into [1, 10): one digit per step.
    BigUnsigned numerator(bits.mantissa);
    BigUnsigned denominator(1);
    if (power >= 0)
        numerator.shiftLeft(static_cast<std::size_t>(power));
    else
        denominator.shiftLeft(static_cast<std::size_t>(-power));
    const long top = static_cast<long>(BigUnsigned(bits.mantissa).bitLength()) - 1 + power;
    // floor(top x log10 2), within one of the decimal exponent; the loops below settle it.
    const std::int64_t scaled = static_cast<std::int64_t>(top) * 30103;
    long exponent = static_cast<long>(scaled >= 0 ? scaled / 100000 : -((99999 - scaled) / 100000));
    multiplyByPowerOfTen(exponent >= 0 ? denominator : numerator, exponent >= 0 ? exponent : -exponent);
    while (compare(numerator, denominator) < 0) {
        numerator.multiplyAdd(10);
        --exponent;
    }
    for (BigUnsigned tenfold = denominator;; tenfold = denominator) {
        tenfold.multiplyAdd(10);
        if (compare(numerator, tenfold) < 0) break;
        denominator = tenfold;
        ++exponent;
    }
    // The first digit, then nine at a time, past `count` by at least one: those and the remainder decide
    // the rounding (to nearest, ties to the even digit).
    std::string digits(1, '0');
    for (; compare(numerator, denominator) >= 0; ++digits[0])
        numerator.subtract(denominator);
    while (digits.size() <= static_cast<std::size_t>(count)) {
        numerator.multiplyAdd(kBillion);
        std::uint32_t chunk = divideSmallQuotient(numerator, denominator);
        char nine[9];
        for (int k = 8; k >= 0; --k, chunk /= 10)
            nine[k] = static_cast<char>('0' + chunk % 10);
        digits.append(nine, 9);
    }
    out.exponent = static_cast<int>(exponent);
    const std::size_t n = static_cast<std::size_t>(count);
    const bool up = roundsUp(digits, n, !numerator.isZero());
    digits.resize(n);
    out.digits = std::move(digits);
    if (up && increment(out.digits)) {
        out.digits[0] = '1';
        ++out.exponent;
    }
    return out;
}

std::string wholeDigits(long double value) {
    ExactDecimal exact = exactDecimal(value);
    if (exact.exponent >= 0) {
        if (exact.digits != "0") exact.digits.append(static_cast<std::size_t>(exact.exponent), '0');
        return exact.digits;
    }
    const std::size_t fraction = static_cast<std::size_t>(-exact.exponent);
    // A leading "0" for the whole part, and zeros up to the point when the value is below one.
    std::string digits(1 + (exact.digits.size() < fraction ? fraction - exact.digits.size() : 0), '0');
    digits += exact.digits;
    const std::size_t cut = digits.size() - fraction;
    const bool up = roundsUp(digits, cut);
    digits.resize(cut);
    if (up) increment(digits);  // the leading "0" takes any carry
    if (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    return digits;
}

long double decimalToLongDouble(std::string_view digits, long exponent) {
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.empty()) return 0;
    const long count = static_cast<long>(digits.size());
    // Beyond these, the value is over the largest finite one or under half the smallest subnormal.
    if (exponent + count - 1 > 4932) return infinity();
    if (exponent + count < -4951) return 0;

    BigUnsigned value;
    for (char c : digits)
        value.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
    if (exponent >= 0) {
        multiplyByPowerOfTen(value, exponent);
        return rounded(value, 0, false);
    }
    // value / 10^k = (value / 5^k) x 2^-k: a quotient of 66 to 67 bits and the remainder decide the rounding.
    // Scaled so that remainder < divisor; each step brings down one more (zero) bit of value x 2^shift.
    constexpr long kQuotientBits = 67;
    BigUnsigned divisor(1);
    divisor.multiplyByPowerOfFive(static_cast<unsigned>(-exponent));
    const long shift = 66 + static_cast<long>(divisor.bitLength()) - static_cast<long>(value.bitLength());
    if (shift >= kQuotientBits)
        value.shiftLeft(static_cast<std::size_t>(shift - kQuotientBits));
    else
        divisor.shiftLeft(static_cast<std::size_t>(kQuotientBits - shift));
    BigUnsigned& remainder = value;
    BigUnsigned quotient;
    for (long bit = kQuotientBits; bit-- > 0;) {
        remainder.shiftLeft(1);
        if (compare(remainder, divisor) >= 0) {
            remainder.subtract(divisor);
            quotient.setBit(static_cast<std::size_t>(bit));
        }
    }
    return rounded(quotient, exponent - shift, !remainder.isZero());
}

std::string generalText(long double value, int precision) {
    const Bits bits = bitsOf(value);
    std::string out = (bits.signAndExponent & 0x8000) != 0 ? "-" : "";
    if ((bits.signAndExponent & 0x7FFF) == 0x7FFF) {
        if ((bits.mantissa << 1) != 0) return "nan";  // the program's runtime writes no sign for it
        return out + "inf";
    }
    if (precision < 1) precision = 1;
    const ScientificDigits rounded = scientificDigits(value, precision);
    std::string digits = rounded.digits;
    const int x = rounded.exponent;
    const bool fixed = x >= -4 && x < precision;
    std::size_t point = 1;  // digits before the point
    if (fixed && x >= 0) {
        point = static_cast<std::size_t>(x) + 1;
    } else if (fixed) {
        digits.insert(0, static_cast<std::size_t>(-x), '0');
    }
    while (digits.size() > point && digits.back() == '0')
        digits.pop_back();
    out += digits.substr(0, point);
    if (digits.size() > point) out += "." + digits.substr(point);
    if (fixed) return out;
    out += x < 0 ? "e-" : "e+";
    const std::string e = std::to_string(x < 0 ? -x : x);
    if (e.size() < 2) out += '0';
    return out + e;
}

}  // namespace external
