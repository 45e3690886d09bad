#include "external/shortesttext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "external/exactdecimal.h"

namespace external {
namespace {

// Significant digits without trailing zeros, and the power of ten of the last one: value = digits * 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// "d.ddde±x" with `precision` digits after the point, rounded to nearest (ties to even).
Decimal scientific(double value, int precision) {
    ScientificDigits rounded = scientificDigits(value, precision + 1);
    return {std::move(rounded.digits), rounded.exponent - precision};
}

// The same number of digits, one unit higher or lower in the last place (never below 10...0).
bool step(Decimal& decimal, int direction) {
    std::string& d = decimal.digits;
    if (direction > 0) {
        int i = static_cast<int>(d.size()) - 1;
        for (; i >= 0 && d[i] == '9'; --i)
            d[i] = '0';
        if (i < 0) return false;  // 99..9 + 1 has one digit more
        ++d[i];
    } else {
        int i = static_cast<int>(d.size()) - 1;
        for (; i >= 0 && d[i] == '0'; --i)
            d[i] = '9';
        if (i < 0 || (i == 0 && d[0] == '1' && d.size() > 1 && d.find_first_not_of('9', 1) == std::string::npos))
            return false;  // 10..0 - 1 has one digit less
        --d[i];
    }
    return true;
}

// Significant digits (trailing zeros dropped) and the power of ten of the first one, for comparing.
struct Magnitude {
    std::string digits;
    int top = 0;
};

Magnitude magnitudeOf(const Decimal& decimal) {
    Magnitude m{decimal.digits, decimal.exponent + static_cast<int>(decimal.digits.size()) - 1};
    while (m.digits.size() > 1 && m.digits.back() == '0')
        m.digits.pop_back();
    return m;
}

int compare(const Magnitude& a, const Magnitude& b) {
    if (a.top != b.top) return a.top < b.top ? -1 : 1;
    std::size_t n = std::max(a.digits.size(), b.digits.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = i < a.digits.size() ? a.digits[i] : '0';
        char y = i < b.digits.size() ? b.digits[i] : '0';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// A boundary (half-way to a neighbour: exact in long double) in decimal. 80 digits decide against any
// candidate of at most 17; a boundary is never that close to a short decimal without being equal.
Magnitude boundary(long double value) {
    ScientificDigits rounded = scientificDigits(value, 81);
    return magnitudeOf(Decimal{std::move(rounded.digits), rounded.exponent - 80});
}

// The neighbour of a positive finite value one step towards zero (-1) or infinity (+1): the next
// bit pattern, as the format orders its positive values.
template <typename T>
T neighbour(T value, int direction) {
    using Bits = std::conditional_t<sizeof(T) == sizeof(std::uint32_t), std::uint32_t, std::uint64_t>;
    static_assert(sizeof(T) == sizeof(Bits));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = direction > 0 ? bits + 1 : bits - 1;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// The texts that read back as a value: those between the half-way points to its neighbours, the
// half-way points themselves included when the value's last mantissa bit is even (ties go to even).
// Decided here, exactly: the C runtime's strtod is not correctly rounded everywhere.
struct ReadBackRange {
    Magnitude low;
    Magnitude high;
    bool inclusive = false;

    template <typename T>
    explicit ReadBackRange(T value) {
        const long double v = value;
        const long double below = neighbour(value, -1);
        low = boundary((v + below) / 2);
        high = boundary(v + (v - below) / 2);
        const T above = neighbour(value, 1);
        if (!std::isinf(above)) high = boundary((v + static_cast<long double>(above)) / 2);
        unsigned char lowest = 0;  // the byte holding the mantissa's last bit (little-endian)
        std::memcpy(&lowest, &value, 1);
        inclusive = (lowest & 1) == 0;
    }

    bool contains(const Decimal& decimal) const {
        Magnitude m = magnitudeOf(decimal);
        int a = compare(m, low);
        int b = compare(m, high);
        return (a > 0 || (inclusive && a == 0)) && (b < 0 || (inclusive && b == 0));
    }
};

// A candidate with precision + 1 digits that reads back as `value`, if there is one. The rounded digits
// are the nearest; next to a power of two the gap below is half the gap above, so the candidate one
// unit away can read back where the nearest does not.
template <typename T>
std::optional<Decimal> candidate(T value, const ReadBackRange& range, int precision) {
    Decimal nearest = scientific(static_cast<double>(value), precision);
    if (range.contains(nearest)) return nearest;
    for (int direction : {1, -1}) {
        Decimal other = nearest;
        if (step(other, direction) && range.contains(other)) return other;
    }
    return std::nullopt;
}

// The fewest digits that read back as `value` (positive, finite, not zero); among those the nearest.
// A length that reads back stays one with a digit more (append a zero), so the length is bisected.
template <typename T>
Decimal shortestDigits(T value) {
    constexpr int kMostPrecision = sizeof(T) == sizeof(float) ? 8 : 16;  // 9 and 17 digits always read back
    int low = 0;
    int high = kMostPrecision;
    const ReadBackRange range(value);
    std::optional<Decimal> found;
    while (low < high) {
        int middle = (low + high) / 2;
        if (std::optional<Decimal> decimal = candidate(value, range, middle)) {
            found = std::move(decimal);
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (found && static_cast<int>(found->digits.size()) == low + 1) return *found;
    return scientific(static_cast<double>(value), low);
}

void dropTrailingZeros(Decimal& decimal) {
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
}

std::string scientificText(const Decimal& decimal) {
    std::string out(1, decimal.digits[0]);
    if (decimal.digits.size() > 1) out += "." + decimal.digits.substr(1);
    int exponent = decimal.exponent + static_cast<int>(decimal.digits.size()) - 1;
    out += exponent < 0 ? "e-" : "e+";
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2) out += '0';  // at least two exponent digits
    return out + digits;
}

// Whole numbers are written with every digit of the exact binary value (as "%.0f" has them), which
// can differ from the shortest digits followed by zeros.
std::string fixedText(const Decimal& decimal, double value) {
    if (decimal.exponent >= 0) return wholeDigits(value);
    const int whole = static_cast<int>(decimal.digits.size()) + decimal.exponent;
    if (whole > 0) return decimal.digits.substr(0, whole) + "." + decimal.digits.substr(whole);
    return "0." + std::string(-whole, '0') + decimal.digits;
}

template <typename T>
std::string shortest(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    T magnitude = std::fabs(value);
    Decimal decimal = shortestDigits(magnitude);
    dropTrailingZeros(decimal);
    std::string fixed = fixedText(decimal, static_cast<double>(magnitude));
    std::string scientific = scientificText(decimal);
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }

}  // namespace external
