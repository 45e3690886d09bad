/*
 * Builds number text by hand: hexCode takes four bits at a time from the top, appendDecimal
 * collects digits lowest first and appends them in reverse.
 */
#include "base/digits.h"

namespace zu {

std::string hexCode(std::uint32_t value) {
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back("0123456789ABCDEF"[(value >> shift) & 0xF]);
    return out;
}

void appendDecimal(std::string& out, unsigned long value, std::size_t width) {
    char digits[24];
    std::size_t count = 0;
    // Runs at least once, so zero gives "0".
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (width > count) out.append(width - count, '0');
    while (count > 0)
        out.push_back(digits[--count]);
}

}  // namespace zu
