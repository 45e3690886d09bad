#pragma once
// 10^-k as the C runtime's powl(10, -k) has always given it to the two-decimal number form: 1/10 raised
// by squaring, right to left, in long double. Not correctly rounded (thousands of units in the last place
// for large k), but the texts sent to the movie were made with it and must not change.
namespace external {

inline long double runtimeTenToMinus(unsigned k) {
    long double result = 1;
    for (long double base = 1 / 10.0L; k != 0; k >>= 1, base *= base)
        if ((k & 1) != 0) result *= base;
    return result;
}

}  // namespace external
