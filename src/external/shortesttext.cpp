#include "external/shortesttext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace external {
namespace {

// Significant digits without trailing zeros, and the power of ten of the last one: value = digits * 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

template <typename T>
T readBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

// "d.ddde±x" with `precision` digits after the point, as printf rounds it (to nearest).
Decimal scientific(double value, int precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    Decimal out;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.digits.push_back(*p);
    out.exponent = std::atoi(p + 1) - precision;
    return out;
}

// The same number of digits, one unit higher or lower in the last place (never below 10...0).
bool step(Decimal& decimal, int direction) {
    std::string& d = decimal.digits;
    if (direction > 0) {
        int i = static_cast<int>(d.size()) - 1;
        for (; i >= 0 && d[i] == '9'; --i) d[i] = '0';
        if (i < 0) return false;  // 99..9 + 1 has one digit more
        ++d[i];
    } else {
        int i = static_cast<int>(d.size()) - 1;
        for (; i >= 0 && d[i] == '0'; --i) d[i] = '9';
        if (i < 0 || (i == 0 && d[0] == '1' && d.size() > 1 &&
                      d.find_first_not_of('9', 1) == std::string::npos))
            return false;  // 10..0 - 1 has one digit less
        --d[i];
    }
    return true;
}

template <typename T>
bool readsBack(const Decimal& decimal, T value) {
    std::string text = decimal.digits + "e" + std::to_string(decimal.exponent);
    return readBack<T>(text.c_str()) == value;
}

// A candidate with precision + 1 digits that reads back as `value`, if there is one. printf's rounding
// gives the nearest; next to a power of two the gap below is half the gap above, so the candidate one
// unit away can read back where the nearest does not.
template <typename T>
std::optional<Decimal> candidate(T value, int precision) {
    Decimal nearest = scientific(static_cast<double>(value), precision);
    if (readsBack(nearest, value)) return nearest;
    for (int direction : {1, -1}) {
        Decimal other = nearest;
        if (step(other, direction) && readsBack(other, value)) return other;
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
    std::optional<Decimal> found;
    while (low < high) {
        int middle = (low + high) / 2;
        if (std::optional<Decimal> decimal = candidate(value, middle)) {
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
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + buffer;
}

// Whole numbers are written as printf("%.0f") writes them: every digit of the exact binary value, which
// can differ from the shortest digits followed by zeros.
std::string fixedText(const Decimal& decimal, double value) {
    if (decimal.exponent >= 0) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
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
