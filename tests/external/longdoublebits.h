#pragma once
// An x87 80-bit long double made from its fields, for the tests that walk its bit patterns.
#include <cstdint>
#include <cstring>

namespace test {

inline long double fromBits(std::uint64_t mantissa, std::uint16_t signAndExponent) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &mantissa, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace test
