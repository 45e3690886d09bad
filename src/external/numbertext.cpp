// Number texts of the codec: the conversion of a `number` element and the two-decimal reply form.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "base/exception.h"
#include "external/exactdecimal.h"
#include "external/externalinterfaceserializer.h"
#include "external/runtimepow.h"

namespace external {
namespace {

[[noreturn]] void invalidNumber() { throw zu::IllegalArgumentException("Float.toFloat :: invalid number"); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

long double wholeNumber(std::string_view digits, int radix) {
    if (digits.empty()) invalidNumber();
    long double value = 0;
    for (char c : digits) {
        int d = digitValue(c);
        if (d >= radix) invalidNumber();
        value = value * radix + d;
    }
    return value;
}

// A half-way point between two 80-bit values has up to about 11,520 significant digits (those near the
// smallest subnormal), so keeping fewer can move a text that is just above one to just below it. With
// all of them kept, a sticky last digit standing for the rest rounds every longer text correctly.
constexpr std::size_t kSignificantDigits = 11600;
constexpr long kExponentLimit = 100000;

long double decimalNumber(std::string_view s) {
    std::string digits;
    long exponent = 0;  // of the last kept digit
    bool anyDigit = false;
    bool dropped = false;
    std::size_t i = 0;
    auto take = [&](char c, bool fraction) {
        anyDigit = true;
        if (digits.empty() && c == '0') {
            if (fraction) --exponent;
            return;
        }
        if (digits.size() < kSignificantDigits) {
            digits.push_back(c);
            if (fraction) --exponent;
        } else {
            if (c != '0') dropped = true;
            if (!fraction) ++exponent;
        }
    };
    while (i < s.size() && isDigit(s[i]))
        take(s[i++], false);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            take(s[i++], true);
    }
    if (!anyDigit) invalidNumber();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (i >= s.size() || !isDigit(s[i])) invalidNumber();
        long e = 0;
        while (i < s.size() && isDigit(s[i])) {
            if (e < kExponentLimit) e = e * 10 + (s[i] - '0');
            ++i;
        }
        exponent += negative ? -e : e;
    }
    if (i != s.size()) invalidNumber();
    if (digits.empty()) return 0;
    if (dropped) {
        digits.push_back('1');
        --exponent;
    }
    return decimalToLongDouble(digits, std::clamp(exponent, -kExponentLimit, kExponentLimit));
}

// The decimal digits of a positive finite value, correctly rounded at 21 significant digits; only the
// first 17 are taken as real, later positions read as "0". Digits are cut, never rounded, by the caller.
class DecimalDigits {
public:
    explicit DecimalDigits(long double value) {
        ScientificDigits rounded = scientificDigits(value, 21);
        digits_ = std::move(rounded.digits);
        exponent_ = rounded.exponent;
    }
    int exponent() const noexcept { return exponent_; }
    char next() noexcept {
        if (position_ >= 17 || position_ >= digits_.size()) {
            ++position_;
            return '0';
        }
        return digits_[position_++];
    }

private:
    std::string digits_;
    std::size_t position_ = 0;
    int exponent_ = 0;
};

int decimalExponent(long double value) { return DecimalDigits(value).exponent(); }

}  // namespace

long double toFloat(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string_view rest = text.substr(i);

    long double value;
    if (rest == "nan") {
        value = std::numeric_limits<long double>::quiet_NaN();
    } else if (rest == "inf") {
        value = HUGE_VALL;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'b' || rest[1] == 'o')) {
        value = wholeNumber(rest.substr(2), rest[1] == 'x' ? 16 : rest[1] == 'b' ? 2 : 8);
    } else {
        value = decimalNumber(rest);
    }
    return negative ? -value : value;
}

std::string formatNumber(long double value) {
    std::string out;
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    if (std::isinf(value)) return out + "inf";
    if (value == 0) return "0.00";

    int p = decimalExponent(value);
    value += 0.5L * runtimeTenToMinus(static_cast<unsigned>(2 + std::max(0, -p)));
    DecimalDigits digits(value);
    const int q = digits.exponent();
    auto digit = [&digits]() { return digits.next(); };

    if (std::abs(q) < 10) {
        if (q >= 0) {
            for (int k = 0; k <= q; ++k)
                out.push_back(digit());
            out.push_back('.');
            out.push_back(digit());
            out.push_back(digit());
        } else {
            out += "0.";
            int zeros = std::min(2, -q - 1);
            out.append(static_cast<std::size_t>(zeros), '0');
            for (int k = zeros; k < 2; ++k)
                out.push_back(digit());
        }
    } else {
        out.push_back(digit());
        out.push_back('.');
        out.push_back(digit());
        out.push_back(digit());
        out.push_back('e');
        out.push_back(q < 0 ? '-' : '+');
        const std::string e = std::to_string(std::abs(q));
        if (e.size() < 2) out.push_back('0');  // at least two exponent digits
        out += e;
    }
    return out;
}

}  // namespace external
