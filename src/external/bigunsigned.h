#pragma once
// A little unsigned big integer over 32-bit limbs: just what exact conversions between binary floating
// point and decimal text need (scaling by powers of two, five and ten, comparing, subtracting).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace external {

class BigUnsigned {
public:
    BigUnsigned() = default;
    explicit BigUnsigned(std::uint64_t value);

    bool isZero() const noexcept { return limbs_.empty(); }
    std::size_t bitLength() const noexcept;
    bool bit(std::size_t index) const noexcept;
    // Whether any bit below `index` is set.
    bool anyBitBelow(std::size_t index) const noexcept;
    // The 64 bits from `index` upwards (bits beyond the top read as 0).
    std::uint64_t bitsFrom(std::size_t index) const noexcept;

    void setBit(std::size_t index);
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0);
    void multiplyByPowerOfFive(unsigned exponent);
    void shiftLeft(std::size_t bits);
    // *this -= other; other must not be larger.
    void subtract(const BigUnsigned& other) noexcept;
    // Divides in place, returns the remainder.
    std::uint32_t divide(std::uint32_t divisor) noexcept;

    // All decimal digits, without leading zeros ("0" for zero).
    std::string toDecimal() const;

    friend int compare(const BigUnsigned& a, const BigUnsigned& b) noexcept;

private:
    void trim() noexcept;

    std::vector<std::uint32_t> limbs_;  // least significant first, no high zero limbs
};

}  // namespace external
