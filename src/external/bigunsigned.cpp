/*
 * Does arithmetic on a non-negative integer of any size, held as 32-bit limbs. Zero is the empty
 * vector and the top limb is never zero; bitLength, compare and the zero tests rely on that, so
 * operations that can leave high zero limbs end with trim. Limb products and differences are
 * formed in 64 bits, and what does not fit in a limb moves to the next one as carry, borrow or
 * remainder.
 */
#include "external/bigunsigned.h"

#include <algorithm>

namespace external {

BigUnsigned::BigUnsigned(std::uint64_t value) {
    // Zero stores no limb at all, and 2^32 becomes {0, 1}.
    for (; value != 0; value >>= 32)
        limbs_.push_back(static_cast<std::uint32_t>(value));
}

void BigUnsigned::trim() noexcept {
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

std::size_t BigUnsigned::bitLength() const noexcept {
    if (limbs_.empty()) return 0;
    // Limbs below the top count in full, and the loop adds the significant bits of the top one:
    // {0, 1} gives 32 + 1 = 33.
    std::size_t bits = 32 * (limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

bool BigUnsigned::bit(std::size_t index) const noexcept {
    std::size_t limb = index / 32;
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
}

bool BigUnsigned::anyBitBelow(std::size_t index) const noexcept {
    std::size_t whole = std::min(index / 32, limbs_.size());
    for (std::size_t i = 0; i < whole; ++i)
        if (limbs_[i] != 0) return true;
    // With an index past the end there is no further limb to read, and a multiple of 32 leaves no
    // partial limb to test.
    if (whole == limbs_.size() || index % 32 == 0) return false;
    // Index 35 has checked limb 0 by now and masks limb 1 with 7, its low three bits.
    return (limbs_[whole] & ((std::uint32_t{1} << (index % 32)) - 1)) != 0;
}

std::uint64_t BigUnsigned::bitsFrom(std::size_t index) const noexcept {
    auto limb = [this](std::size_t i) -> std::uint64_t { return i < limbs_.size() ? limbs_[i] : 0; };
    const std::size_t first = index / 32;
    const unsigned shift = index % 32;
    const std::uint64_t low = limb(first) | limb(first + 1) << 32;
    // A zero shift needs its own case because shifting a 64-bit value by 64 is undefined.
    return shift == 0 ? low : (low >> shift) | limb(first + 2) << (64 - shift);
}

void BigUnsigned::setBit(std::size_t index) {
    // No trim is needed after growing, since the bit set below lies in the new top limb.
    if (limbs_.size() <= index / 32) limbs_.resize(index / 32 + 1, 0);
    limbs_[index / 32] |= std::uint32_t{1} << (index % 32);
}

void BigUnsigned::multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
        // This cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 is still below 2^64.
        carry += std::uint64_t{limb} * factor;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    // For zero the loop does nothing, so this is where the addend becomes the value.
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    // A factor of zero leaves limbs that are all zero.
    trim();
}

void BigUnsigned::multiplyByPowerOfFive(unsigned exponent) {
    constexpr std::uint32_t kFiveToThe13 = 1220703125;  // the largest power of five in a limb
    // An exponent of 30 takes two of these steps and leaves 4, so the last factor is 625.
    for (; exponent >= 13; exponent -= 13)
        multiplyAdd(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
        rest *= 5;
    multiplyAdd(rest);
}

void BigUnsigned::shiftLeft(std::size_t bits) {
    // Zero must stay empty; the insert below would give it zero limbs.
    if (limbs_.empty()) return;
    const std::size_t whole = bits / 32;
    const unsigned part = bits % 32;
    if (part != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            std::uint32_t next = limb >> (32 - part);
            limb = (limb << part) | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
}

void BigUnsigned::subtract(const BigUnsigned& other) noexcept {
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        // The sum can reach 2^32 when a full limb meets a borrow, so it is kept in 64 bits.
        std::uint64_t take = std::uint64_t{i < other.limbs_.size() ? other.limbs_[i] : 0} + borrow;
        borrow = limbs_[i] < take ? 1 : 0;
        limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - take);
        // Once the other number has run out and nothing is borrowed, the higher limbs stay as they
        // are.
        if (i >= other.limbs_.size() && borrow == 0) break;
    }
    trim();
}

std::uint32_t BigUnsigned::divide(std::uint32_t divisor) noexcept {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        // The remainder is below the divisor, which must not be zero, so each quotient fits in one
        // limb.
        std::uint64_t current = (remainder << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
}

std::string BigUnsigned::toDecimal() const {
    if (limbs_.empty()) return "0";
    constexpr std::uint32_t kChunk = 1000000000;  // nine digits at a time
    BigUnsigned rest = *this;
    std::string reversed;
    while (!rest.isZero()) {
        std::uint32_t chunk = rest.divide(kChunk);
        // Nine digits are written even for a small chunk, to keep inner zeros: 1000000005 splits
        // into 5 and 1. The padding of the highest chunk is removed afterwards.
        for (int k = 0; k < 9; ++k, chunk /= 10)
            reversed.push_back(static_cast<char>('0' + chunk % 10));
    }
    while (reversed.size() > 1 && reversed.back() == '0')
        reversed.pop_back();
    return std::string(reversed.rbegin(), reversed.rend());
}

int compare(const BigUnsigned& a, const BigUnsigned& b) noexcept {
    // Without high zero limbs, the number with more limbs is the larger.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
}

}  // namespace external
