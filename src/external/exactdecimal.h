#pragma once
// Exact conversions between 80-bit long double and decimal digits, rounded as the C library does under
// the default rounding mode (to nearest, ties to even). Our own so that the program needs none of the
// runtime's printf/strtold machinery, which is large; every float and double is exactly a long double.
#include <string>
#include <string_view>

namespace external {

// A value's first significant digits, as printf's "%.<n-1>Le" gives them: value ~ d.ddd x 10^exponent.
struct ScientificDigits {
    std::string digits;
    int exponent = 0;
};

// `count` (at least 1) significant digits of a finite value's magnitude; zero gives zeros and exponent 0.
ScientificDigits scientificDigits(long double value, int count);

// The finite value's magnitude rounded to a whole number, all its digits, as printf's "%.0Lf" gives them.
std::string wholeDigits(long double value);

// digits x 10^exponent (digits: '0' to '9' only, any number of them), correctly rounded; too large gives
// infinity, too small gives zero, and what lies between them and the normal range gives subnormals.
long double decimalToLongDouble(std::string_view digits, long exponent);

// printf's "%.<precision>Lg": `precision` significant digits, fixed or with an exponent, trailing zeros
// dropped; "inf" with its sign, "nan" without.
std::string generalText(long double value, int precision);

}  // namespace external
