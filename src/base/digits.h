#pragma once
// Whole numbers as text, without printf: the runtime's formatting code is a large part of the program.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zu {

// "0x" and eight upper-case hexadecimal digits (printf's "0x%08lX" of a 32-bit value): error codes.
std::string hexCode(std::uint32_t value);

// Appends the decimal digits of `value`, with zeros in front up to `width` digits (printf's "%0<width>lu").
void appendDecimal(std::string& out, unsigned long value, std::size_t width = 1);

}  // namespace zu
